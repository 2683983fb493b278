// SPDX-License-Identifier: MIT
#include "model/accountant/month_book.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstddef>
#include <memory_resource>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_set>

#include "storage/storage.h"

namespace kelm::accountant {

namespace {

// Unfinished obligations of an earlier day of the same month, shown up to today.
bool is_carried_over(const Record& r, calendar::PackedDate day, calendar::PackedDate today) {
    const calendar::PackedDate first_of_month = day & ~31;
    return r.date < day && r.date > first_of_month && day <= today && !r.has(kAppointment) &&
           (r.status == kActive || r.status == kPerpetual);
}

// An instance, or what became of one when it was completed: its starting
// date tells it from an item typed on the day list.
bool is_occurrence(const Record& r) { return r.start != 0 && (r.status == kPerpetual || r.status == kCompleted); }

// A record of a date, time and description keeps the expansion from making an
// instance of the same, except the completed copy of an obligation carried
// over from an earlier day: its occurrence is marked at its own date.
bool holds_its_occurrence(const Record& r) { return r.status != kCompleted || r.start != 0; }

}  // namespace

// The occurrences the month holds, so that each instance is tested in constant
// time. The set has room for a full month from the start, on the stack, with
// four buckets a key: it never grows or rehashes, its chains stay short
// however full the month, and it asks the heap for nothing.
class MonthBook::Occurrences {
public:
    explicit Occurrences(const Table& book) {
        m_keys.reserve(4 * Table::kCapacity);
        for (const Record& r : book.records())
            if (holds_its_occurrence(r)) m_keys.insert(key_of(r));
    }
    bool holds(const Record& r) const { return m_keys.contains(key_of(r)); }
    void add(const Record& r) { m_keys.insert(key_of(r)); }

private:
    // What tells one occurrence from another: its date, time and description,
    // the description padded with NULs whatever followed its end in the record.
    struct Key {
        std::uint16_t date = 0;
        std::int16_t time = 0;
        std::array<char, 28> text{};
        bool operator==(const Key&) const = default;
    };
    static_assert(std::has_unique_object_representations_v<Key>);

    static Key key_of(const Record& r) {
        Key key{r.date, r.time};
        std::ranges::copy(r.text(), key.text.begin());
        return key;
    }

    struct Hash {
        std::size_t operator()(const Key& key) const {
            return std::hash<std::string_view>{}(std::string_view(reinterpret_cast<const char*>(&key), sizeof key));
        }
    };

    std::array<std::byte, 32 * 1024> m_room;
    std::pmr::monotonic_buffer_resource m_arena{m_room.data(), m_room.size()};
    std::pmr::unordered_set<Key, Hash> m_keys{&m_arena};
};

bool shown_on_day(const Record& r, calendar::PackedDate day, calendar::PackedDate today) {
    if (r.date == day) return r.status == kActive || r.status == kPerpetual || r.status == kCompleted;
    return is_carried_over(r, day, today);
}

std::string MonthBook::file_name(int year, int month) {
    std::string name(calendar::month_name(month).substr(0, 3));
    for (auto& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    name += static_cast<char>('0' + year / 10 % 10);
    name += static_cast<char>('0' + year % 10);
    return name + "   MON";
}

void MonthBook::switch_to(storage::Storage& storage, int year, int month, const PerpetualTable& perpetuals,
                          BookNotices& notices) {
    if (!holds(year, month)) {
        save(storage);
        load(storage, year, month);
    }
    expand(perpetuals, notices);
}

void MonthBook::load(storage::Storage& storage, int year, int month) {
    m_key = month_key(year, month);
    m_name = file_name(year, month);
    std::array<std::uint8_t, Table::kFileCapacity> image{};
    storage.load_file(m_name, image);
    m_book.load_bytes(image);
}

void MonthBook::hold(int year, int month, const Table& records) {
    m_key = month_key(year, month);
    m_name = file_name(year, month);
    m_book = records;
}

void MonthBook::save(storage::Storage& storage) {
    if (m_key == 0) return;
    compact();
    storage.save_file(m_name, m_book.file_bytes());
}

void MonthBook::expand(const PerpetualTable& perpetuals, BookNotices& notices) {
    compact();
    const int year = year_of_key(m_key);
    const int month = month_of_key(m_key);
    Occurrences occurrences(m_book);
    int left_out = 0;
    for (const Record& r : perpetuals.records())
        for (int day : occurrence_days(r.date, year, month))
            if (add_instance(r, calendar::pack_date(year, month, day), occurrences) == Added::kNoRoom) ++left_out;
    if (left_out > 0) notices.month_full_of_instances(left_out);
}

void MonthBook::add_instance(const Record& r, calendar::PackedDate date, BookNotices& notices) {
    Occurrences occurrences(m_book);
    if (add_instance(r, date, occurrences) == Added::kNoRoom) notices.month_full_of_instances(1);
}

// Only an instance that would otherwise be added counts as left out, not one
// for a date before the starting date, of another month or already there.
MonthBook::Added MonthBook::add_instance(const Record& r, calendar::PackedDate date, Occurrences& occurrences) {
    if (r.status == kPerpetual && r.start > date) return Added::kNo;
    if (month_key_of(date) != m_key) return Added::kNo;
    Record copy = r;
    copy.date = date;
    if (occurrences.holds(copy)) return Added::kNo;
    if (full()) return Added::kNoRoom;
    occurrences.add(copy);
    m_book.append(copy);
    return Added::kYes;
}

void MonthBook::compact() {
    m_book.remove_if([](const Record& r) { return r.status == kPerpetual; });
}

void MonthBook::sort_by_date_and_time() {
    m_book.recount();
    m_book.sort_by_key(date_and_time_key);
}

MonthBook::DayTable MonthBook::items_of_day(calendar::PackedDate day, calendar::PackedDate today) const {
    DayTable items;
    auto take = [&](std::span<const Record> records) {
        for (const Record& r : records)
            if (shown_on_day(r, day, today) && !items.append(r)) return;
    };
    // A day that is out first, so that its own query gives the day table as it stands.
    if (m_day_out) take(m_day.records());
    take(m_book.records());
    items.sort_by_key(time_and_date_key);
    return items;
}

void MonthBook::take_out_day(calendar::PackedDate day, calendar::PackedDate today, BookNotices& notices) {
    m_day.clear();
    m_day_out = true;  // from here on, a hang-up at the notice puts the day back
    int left_out = 0;
    for (int i = 0; i < m_book.count();) {
        if (!shown_on_day(m_book[i], day, today)) {
            ++i;
        } else if (m_day.full()) {
            ++left_out;
            ++i;
        } else {
            m_day.append(m_book[i]);
            m_book.remove(i);
        }
    }
    if (left_out > 0) notices.day_table_full(left_out);
}

void MonthBook::put_back_day() {
    if (!m_day_out) return;
    for (const Record& r : m_day.records()) m_book.append(r);
    m_day.clear();
    m_day_out = false;
}

void MonthBook::complete(Record& item, calendar::PackedDate day, BookNotices& notices) {
    if (item.date != day) {
        if (item.status == kPerpetual && full()) {
            notices.month_full_of_instances(1);
            return;
        }
        Record marker = item;
        marker.status = kWithdrawn;
        add_instance(marker, marker.date, notices);
        item.start = 0;  // the copy is not the viewed day's own occurrence
    }
    item.status = kCompleted;
    item.date = day;
}

bool MonthBook::can_change(const Record& item) const { return !is_occurrence(item) || !full(); }

void MonthBook::record_change(Record& item, const Record& before) {
    if (!is_occurrence(before)) return;
    if (before.status == kPerpetual)
        item.status = kActive;
    else if (same_occurrence(item, before))
        return;  // a completed instance that still stands for its occurrence
    Record marker = before;
    marker.status = kReplaced;
    m_book.append(marker);
}

void MonthBook::remove_from_day(int index) {
    Record marker = m_day[index];
    m_day.remove(index);
    if (is_occurrence(marker)) {
        marker.status = kWithdrawn;
        m_book.append(marker);
    }
}

}  // namespace kelm::accountant
