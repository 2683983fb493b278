// SPDX-License-Identifier: MIT
#include "model/accountant/alarm.h"

#include <algorithm>

#include "model/accountant/month_book.h"

namespace kelm::accountant {

namespace {

// Chooses which of today's items the alarm holds next. follow_month, or learn_today directly,
// refills the list of today's items in time order; that leaves the held item alone until
// choose_next walks the list. Both choose_next and silence record what has rung, and has_rung
// reads those records to keep an item from being held again.
bool same_item(const Record& a, const Record& b) { return a.time == b.time && a.text() == b.text(); }

}  // namespace

void Alarm::clear() {
    m_today.clear();
    m_today_month.reset();
    m_item = Record{};
    m_last_rung = Record{};
    m_silenced.clear();
}

void Alarm::learn_today(std::span<const Record> records, calendar::PackedDate today) {
    m_today.clear();
    for (const Record& r : records)
        if (r.time > 0 && shown_on_day(r, today, today)) m_today.push_back(r);
    std::stable_sort(m_today.begin(), m_today.end(), [](const Record& a, const Record& b) { return a.time < b.time; });
}

void Alarm::follow_month(const MonthBook& month, const PerpetualTable& perpetuals, calendar::PackedDate today) {
    if (month.loaded_key() == month_key_of(today) && !month.day_is_out()) m_today_month = month;
    if (!m_today_month) return;
    MonthBook expanded = *m_today_month;
    SilentNotices silent;
    expanded.expand(perpetuals, silent);
    learn_today(expanded.records().records(), today);
}

bool Alarm::has_rung(const Record& r) const {
    if (std::any_of(m_silenced.begin(), m_silenced.end(), [&](const Record& s) { return same_item(s, r); }))
        return true;
    // After an item at 8:55 rang, one of the same text at 9:05 counts as rung (545 - 535 = 10),
    // one at 9:06 does not.
    return r.text() == m_last_rung.text() && m_last_rung.time != 0 &&
           minutes_of(r.time) - minutes_of(m_last_rung.time) <= 10;
}

void Alarm::choose_next(int now) {
    // An item whose time came without a key press counts as rung too; this must be noted before
    // m_item is emptied.
    if (pending() && m_item.time <= now) m_last_rung = m_item;
    m_item = Record{};
    for (const Record& r : m_today) {
        if (r.time > now && !has_rung(r)) {
            m_item = r;
            return;
        }
    }
}

void Alarm::silence(int now) {
    // Recorded before choosing, as the item's time may still lie ahead and it would be picked
    // again.
    m_silenced.push_back(m_item);
    m_last_rung = m_item;
    choose_next(now);
}

}  // namespace kelm::accountant
