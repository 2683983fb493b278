// SPDX-License-Identifier: MIT
// The 42-byte appointment record as it stands in the month and perpetual files.
#include <gtest/gtest.h>

#include "support/records.h"

#include <algorithm>
#include <random>
#include <vector>

namespace kelm::test {
namespace {

TEST(AppointmentRecord, FieldsStandAtTheirOffsetsLittleEndian) {
    Record r = item(calendar::pack_date(1985, 3, 15), 1430, "Dentist", accountant::kBusiness | accountant::kAppointment,
                    accountant::kCompleted);
    // The amount is stored with two decimal digits to a byte, leading digits first, over six
    // bytes: 1234.56 becomes 00 00 00 12 34 56. Unlike the two-byte numbers it is not
    // little-endian.
    calendar::parse_amount("1234.56", r.amount);
    r.start = calendar::pack_date(1984, 12, 1);
    std::array<std::uint8_t, accountant::kRecordSize> bytes{};
    r.write_bytes(bytes);

    std::array<std::uint8_t, accountant::kRecordSize> expected{};
    expected[0] = 0x6F, expected[1] = 0x04;               // 15 March 1985 = 0x046F
    expected[2] = 0x05;                                   // business, appointment
    expected[3] = 0x96, expected[4] = 0x05;               // 1430 = 0x0596
    expected[5] = 0x00, expected[6] = 0x00, expected[7] = 0x00;
    expected[8] = 0x12, expected[9] = 0x34, expected[10] = 0x56;
    // The description takes bytes 11 to 38, 28 in all, so the start date follows at 39.
    std::copy_n("Dentist", 7, expected.begin() + 11);     // NUL and zero fill follow
    expected[39] = 0x81, expected[40] = 0x03;             // 1 December 1984 = 0x0381
    expected[41] = 2;
    EXPECT_EQ(bytes, expected);
    EXPECT_EQ(Record::from_bytes(bytes), r);
}

TEST(AppointmentRecord, DescriptionWithoutNulIsCutTo27Characters) {
    std::array<std::uint8_t, accountant::kRecordSize> bytes{};
    bytes[0] = 0x6F, bytes[1] = 0x04;
    // Filling all 28 bytes leaves no NUL. One place is kept for the terminator, so reading yields
    // 27 characters.
    std::fill(bytes.begin() + 11, bytes.begin() + 39, 'x');
    const Record r = Record::from_bytes(bytes);
    EXPECT_EQ(r.text(), std::string(27, 'x'));
    bytes[39] = 0x21;
    EXPECT_EQ(Record::from_bytes(bytes).start, 0x21);  // the next field is not taken into the text
}

TEST(AppointmentRecord, TimeOutsideTheClockReadsAsNoTime) {
    struct Case { int stored; int read; };
    // 2400 is the highest time kept and 2401 is already dropped. A time that is dropped reads as
    // 0.
    for (auto c : {Case{3000, 0}, Case{2401, 0}, Case{-1, 0}, Case{0x7FFF, 0}, Case{2400, 2400}, Case{930, 930}}) {
        std::array<std::uint8_t, accountant::kRecordSize> bytes{};
        item(calendar::pack_date(1985, 3, 15), c.stored, "x").write_bytes(bytes);
        EXPECT_EQ(Record::from_bytes(bytes).time, c.read) << c.stored;
    }
}

// The recurrence code: built from a kind and its day, taken apart again.
TEST(RecurrenceCode, KindAndDayRoundTrip) {
    using accountant::Recurrence;
    struct Case {
        Recurrence kind;
        int day;
        std::uint16_t code;
    };
    // A code is the kind shifted left by nine bits, plus the day: quarterly is 4, so 0x800 + 92 =
    // 0x85C. An annual day puts the month above five bits of day: 12 << 5 | 25 is 0x199, which
    // gives 0xB99.
    for (const Case& c : {Case{Recurrence::kDaily, 0, 0x200}, Case{Recurrence::kWeekly, 1, 0x401},
                          Case{Recurrence::kWeekly, 7, 0x407}, Case{Recurrence::kMonthly, 31, 0x61F},
                          Case{Recurrence::kQuarterly, 92, 0x85C}, Case{Recurrence::kAnnual, 12 << 5 | 25, 0xB99}}) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(accountant::recurrence_code(c.kind, c.day), c.code);
        EXPECT_EQ(accountant::recurrence_of(c.code), c.kind);
    }
    EXPECT_EQ(accountant::weekday_of(0x407), 7);
    EXPECT_EQ(accountant::day_of_month_of(0x61F), 31);
    EXPECT_EQ(accountant::quarter_day_of(0x85C), 92);
    EXPECT_EQ(accountant::annual_code(2, 29), 0xA00 | 2 << 5 | 29);
    // An annual code has its month and day in the same bits as a packed date, with the kind where
    // the year would be, so the calendar functions can take it apart.
    EXPECT_EQ(calendar::month_of(accountant::annual_code(12, 25)), 12);
    EXPECT_EQ(calendar::day_of(accountant::annual_code(12, 25)), 25);
}

TEST(RecordOrders, DateThenTimeAndTimeThenDate) {
    const Record early_day_late_time = item(calendar::pack_date(1985, 3, 2), 1700, "a");
    const Record late_day_early_time = item(calendar::pack_date(1985, 3, 5), 900, "b");
    const Record same_day_later = item(calendar::pack_date(1985, 3, 2), 1800, "c");
    EXPECT_TRUE(accountant::before_by_date_and_time(early_day_late_time, late_day_early_time));
    EXPECT_TRUE(accountant::before_by_date_and_time(early_day_late_time, same_day_later));
    // A record must not come before itself: std::stable_sort requires a strict order and treats
    // two records as equal when neither comes before the other.
    EXPECT_FALSE(accountant::before_by_date_and_time(early_day_late_time, early_day_late_time)) << "equal stays";
    EXPECT_TRUE(accountant::before_by_time_and_date(late_day_early_time, early_day_late_time));
    const Record carried = item(calendar::pack_date(1985, 3, 1), 900, "carried");
    EXPECT_TRUE(accountant::before_by_time_and_date(carried, late_day_early_time)) << "earlier day first at one time";
    // A factor of sixteen keeps the month in the low four bits, so keys compare in calendar order:
    // 1985 * 16 + 3 = 31763.
    EXPECT_EQ(accountant::month_key(1985, 3), 1985 * 16 + 3);
    EXPECT_EQ(accountant::month_key_of(calendar::pack_date(2099, 12, 31)), accountant::month_key(2099, 12));
    EXPECT_EQ(accountant::year_of_key(accountant::month_key(2099, 12)), 2099);
    EXPECT_EQ(accountant::month_of_key(accountant::month_key(1983, 1)), 1);
}

// The linear sort gives exactly the order of a stable sort by the comparisons,
// negative (damaged) times and records of equal keys included.
TEST(RecordOrders, SortByKeyIsTheStableSortOfTheComparison) {
    std::mt19937 random(7);
    std::vector<Record> records;
    // Four days and seven times give at most 28 different keys for 300 records, so many must be
    // equal and stability is put to the test. The times run from -400 to 2000 in steps of 400.
    for (int i = 0; i < 300; ++i) {
        Record r = item(calendar::pack_date(1985, 3, 1 + static_cast<int>(random() % 4)),
                        static_cast<std::int16_t>(static_cast<int>(random() % 7) * 400 - 400), "x");
        r.amount = calendar::Amount{};
        r.start = static_cast<std::uint16_t>(i);  // tells equal keys apart
        records.push_back(r);
    }
    using Before = bool (*)(const Record&, const Record&);
    using Key = std::uint32_t (*)(const Record&);
    // The time is signed but the key is not. As raw bits -400 is 0xFE70, larger than a valid time,
    // so the key has to map the sign for it to sort before 0.
    const std::pair<Before, Key> orders[] = {{accountant::before_by_date_and_time, accountant::date_and_time_key},
                                             {accountant::before_by_time_and_date, accountant::time_and_date_key}};
    for (const auto& [before, key] : orders) {
        accountant::RecordTable<300> table;
        for (const Record& r : records) table.append(r);
        table.sort_by_key(key);
        std::vector<Record> expected = records;
        std::stable_sort(expected.begin(), expected.end(), before);
        ASSERT_EQ(table.count(), 300);
        // The start takes no part in either order, so the same start at the same index shows that
        // it is the same record and not just one with an equal key.
        for (int i = 0; i < 300; ++i) EXPECT_EQ(table[i].start, expected[static_cast<std::size_t>(i)].start) << i;
    }
}

}  // namespace
}  // namespace kelm::test
