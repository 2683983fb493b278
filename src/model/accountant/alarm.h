// SPDX-License-Identifier: MIT
// The alarm's item: the one timed item of today that the alarm warns of
// during the ten minutes before its time, and how the next one is chosen from
// today's items, whatever day the screens show.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "calendar/dates.h"
#include "model/accountant/month_book.h"
#include "model/accountant/record.h"

namespace kelm::accountant {

// The alarm rings during the ten minutes before its item.
inline constexpr int kAlarmLead = 10;

// Minutes since midnight of a time value.
constexpr int minutes_of(int t) { return t / 100 * 60 + t % 100; }

class Alarm {
public:
    const Record& item() const { return m_item; }
    bool pending() const { return m_item.time != 0; }
    // Forgets today's items, the held item and what has rung.
    void clear();

    // Today's items: those of the records that today's day list shows, kept
    // in the order of their times.
    void learn_today(std::span<const Record> records, calendar::PackedDate today);
    // Today's items from today's month and the perpetual table as it is now,
    // whatever month is loaded: the month is kept from the last time it was
    // loaded with no day out of it, and the perpetual items are expanded anew
    // into a copy of it. Nothing is learnt before today's month was seen.
    void follow_month(const MonthBook& month, const PerpetualTable& perpetuals, calendar::PackedDate today);
    // Holds the earliest of today's items later than now that has not rung;
    // one with the description of the item that rang last only when it lies
    // more than ten minutes after it. Nothing is held when none is left.
    void choose_next(int now);
    // Whether now lies within the ten minutes before the held item's time.
    bool due(int now) const { return pending() && minutes_of(m_item.time) - minutes_of(now) <= kAlarmLead; }
    // A key silenced the alarm: the held item has rung, and the next is chosen.
    void silence(int now);

private:
    bool has_rung(const Record& r) const;

    std::vector<Record> m_today;
    std::optional<MonthBook> m_today_month;
    Record m_item;
    Record m_last_rung;
    std::vector<Record> m_silenced;
};

}  // namespace kelm::accountant
