// SPDX-License-Identifier: MIT
// The appointment record: 42 bytes, the same in the month book, the day table,
// the perpetual table, the alarm record and the month and perpetual files.
// RecordTable holds records up to the first end marker (first word 0). Beside
// them the words every part of the book uses for them: the month key, the two
// orders, and the recurrence code of a perpetual record.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "calendar/dates.h"
#include "calendar/fields.h"
#include "storage/journal.h"

namespace kelm::accountant {

inline constexpr std::size_t kRecordSize = 42;

enum Flag : std::uint8_t { kBusiness = 1, kTaxable = 2, kAppointment = 4 };
enum Status : std::uint8_t { kActive = 0, kPerpetual = 1, kCompleted = 2, kWithdrawn = 4, kReplaced = 5 };

struct Record {
    std::uint16_t date = 0;  // packed date, or the recurrence code in the perpetual table
    std::uint8_t flags = 0;
    std::int16_t time = 0;
    calendar::Amount amount{};
    std::array<char, 28> description{};  // at most 27 characters and a NUL
    std::uint16_t start = 0;             // starting date of perpetual items and their instances
    std::uint8_t status = kActive;

    bool is_end() const { return date == 0; }
    bool has(Flag f) const { return (flags & f) != 0; }
    std::string_view text() const;
    void set_text(std::string_view text);

    // The file layout: little-endian words, the description NUL-terminated.
    void write_bytes(std::span<std::uint8_t, kRecordSize> out) const;
    static Record from_bytes(std::span<const std::uint8_t, kRecordSize> in);

    bool operator==(const Record&) const = default;
};

// A withdrawn or replaced marker: the exception of a perpetual item's occurrence.
constexpr bool is_marker(const Record& r) { return r.status == kWithdrawn || r.status == kReplaced; }

// The same occurrence: the same day, time and description.
inline bool same_occurrence(const Record& a, const Record& b) {
    return a.date == b.date && a.time == b.time && a.text() == b.text();
}

// The change journal's entry for a record changed from before to after, either
// of which may be absent (an addition, a deletion); its 42 bytes stand for it.
storage::Change record_change(storage::Change::Kind kind, const Record* before, const Record* after);

// The month key names a month of a year, such as the loaded one.
constexpr int month_key(int year, int month) { return year * 16 + month; }
constexpr int month_key_of(calendar::PackedDate d) { return month_key(calendar::year_of(d), calendar::month_of(d)); }
constexpr int year_of_key(int key) { return key / 16; }
constexpr int month_of_key(int key) { return key % 16; }

// The month book's order, and the reports': by date, then by time. In the
// perpetual table the date word holds the recurrence code, so the same order
// sorts by recurrence, then by time.
constexpr bool before_by_date_and_time(const Record& a, const Record& b) {
    return a.date < b.date || (a.date == b.date && a.time < b.time);
}

// The two orders as one number each, for sorting in linear time: the time's
// sign bit flipped so that the numbers order as the signed times do.
constexpr std::uint32_t signed_order(std::int16_t v) { return static_cast<std::uint16_t>(v) ^ 0x8000u; }
constexpr std::uint32_t date_and_time_key(const Record& r) {
    return std::uint32_t{r.date} << 16 | signed_order(r.time);
}
constexpr std::uint32_t time_and_date_key(const Record& r) { return signed_order(r.time) << 16 | r.date; }

// The day list's order: by time, then by date, so that an obligation carried
// over from an earlier day comes before the day's own item of the same time.
constexpr bool before_by_time_and_date(const Record& a, const Record& b) {
    return a.time < b.time || (a.time == b.time && a.date < b.date);
}

// A perpetual record's date word is its recurrence code: the kind in the bits
// from 9 up, and below them its day: the weekday (1 Sunday .. 7 Saturday), the
// day of the month (1..31), the day of the quarter (1..92), or for an annual
// item the month and day as a packed date holds them.
enum class Recurrence : std::uint8_t { kDaily = 1, kWeekly = 2, kMonthly = 3, kQuarterly = 4, kAnnual = 5 };

constexpr std::uint16_t recurrence_code(Recurrence kind, int day) {
    return static_cast<std::uint16_t>(static_cast<int>(kind) << 9 | day);
}
constexpr std::uint16_t annual_code(int month, int day) {
    return recurrence_code(Recurrence::kAnnual, month << 5 | day);
}
// The kind of a code; a damaged file may hold a value that names none.
constexpr Recurrence recurrence_of(std::uint16_t code) { return static_cast<Recurrence>(code >> 9); }
constexpr int weekday_of(std::uint16_t code) { return code & 7; }
constexpr int day_of_month_of(std::uint16_t code) { return code & 31; }
constexpr int quarter_day_of(std::uint16_t code) { return code & 127; }
// The month and day of an annual code are calendar::month_of and calendar::day_of.

// A table of at most Capacity records and its end marker.
template <std::size_t Capacity>
class RecordTable {
public:
    static constexpr std::size_t kCapacity = Capacity;

    int count() const { return m_count; }
    bool full() const { return m_count >= static_cast<int>(Capacity); }
    Record& operator[](int i) { return m_slots[i]; }
    const Record& operator[](int i) const { return m_slots[i]; }
    std::span<Record> records() { return {m_slots.data(), static_cast<std::size_t>(m_count)}; }
    std::span<const Record> records() const { return {m_slots.data(), static_cast<std::size_t>(m_count)}; }

    void clear() {
        m_slots.fill(Record{});
        m_count = 0;
    }
    // Appends a record and writes a fresh end marker behind it; false when full.
    bool append(const Record& r) {
        if (full()) return false;
        m_slots[m_count++] = r;
        m_slots[m_count] = Record{};
        return true;
    }
    void remove(int i) {
        for (int j = i; j < m_count; ++j) m_slots[j] = m_slots[j + 1];
        --m_count;
        m_slots[m_count] = Record{};
    }
    // Counts the records before the first end marker.
    void recount() {
        m_count = 0;
        while (m_count < static_cast<int>(Capacity) && !m_slots[m_count].is_end()) ++m_count;
        m_slots[m_count].date = 0;
    }
    // Takes out the records for which `leaves` holds, keeping the order of the rest.
    template <class Leaves>
    void remove_if(Leaves leaves) {
        int kept = 0;
        for (int i = 0; i < m_count; ++i)
            if (!leaves(m_slots[i])) m_slots[kept++] = m_slots[i];
        m_slots[kept] = Record{};
        recount();
    }
    // Stable sort by a 32-bit key, a byte at a time from the lowest: linear in
    // the records, and records of equal keys keep their order.
    template <class Key>
    void sort_by_key(Key key) {
        std::vector<Record> from(m_slots.begin(), m_slots.begin() + m_count), to(from.size());
        for (int shift = 0; shift < 32; shift += 8) {
            std::array<std::size_t, 257> next{};
            for (const Record& r : from) ++next[((key(r) >> shift) & 0xFF) + 1];
            for (std::size_t b = 0; b < 256; ++b) next[b + 1] += next[b];
            for (const Record& r : from) to[next[(key(r) >> shift) & 0xFF]++] = r;
            from.swap(to);
        }
        std::copy(from.begin(), from.end(), m_slots.begin());
    }
    // Takes the records of a file image (cut at the capacity), then recounts.
    void load_bytes(std::span<const std::uint8_t> bytes) {
        clear();
        const std::size_t n = std::min(bytes.size() / kRecordSize, Capacity + 1);
        for (std::size_t i = 0; i < n; ++i)
            m_slots[i] = Record::from_bytes(bytes.subspan(i * kRecordSize).template first<kRecordSize>());
        recount();
    }
    // The file image: the records, an end marker of 42 zero bytes and one more 0.
    std::vector<std::uint8_t> file_bytes() const {
        std::vector<std::uint8_t> bytes((m_count + 1) * kRecordSize + 1, 0);
        for (int i = 0; i < m_count; ++i)
            m_slots[i].write_bytes(std::span(bytes).subspan(i * kRecordSize).template first<kRecordSize>());
        return bytes;
    }
    // The longest file: a full table, the end marker and the byte after it.
    static constexpr std::size_t kFileCapacity = (Capacity + 1) * kRecordSize + 1;

private:
    std::array<Record, Capacity + 1> m_slots{};
    int m_count = 0;
};

}  // namespace kelm::accountant
