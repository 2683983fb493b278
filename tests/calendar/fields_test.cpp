// SPDX-License-Identifier: MIT
// Times, money amounts and numbers: parsing, formatting in columns, adding.
#include <gtest/gtest.h>

#include "calendar/dates.h"
#include "calendar/fields.h"

namespace kelm::calendar {
namespace {

// Drops the taxable result of parse_amount. Text that is refused gives a zero amount, so a
// mistyped amount in a test looks like an empty one.
Amount amount_of(std::string_view text) {
    Amount a{};
    parse_amount(text, a);
    return a;
}

TEST(Fields, ParseTime) {
    // A time is one number, hour * 100 + minute: 9:30P is 930 + 1200 = 2130. Without a colon, 9
    // and 24 are taken as hours, while 25 stays 25, a quarter of an hour and ten minutes past
    // midnight. Midnight, empty text and refused input such as 9:75 all give 0, so the result
    // cannot tell them apart.
    struct Case { const char* text; int time; };
    for (auto c : {Case{"9", 900}, Case{"9:30", 930}, Case{"9:30P", 2130}, Case{"930P", 2130}, Case{"12:00", 1200},
                   Case{"P", 1200}, Case{"0:15", 15}, Case{"24", 2400}, Case{"25", 25},
                   Case{"2401", 0}, Case{"", 0}, Case{"9:30p", 2130}, Case{"9a", 900},
                   // noon and midnight on the 12-hour clock; impossible minutes
                   Case{"12:30P", 1230}, Case{"12 PM", 1200}, Case{"12P", 1200}, Case{"1230P", 1230},
                   Case{"11:59P", 2359}, Case{"12:15A", 15}, Case{"12:15 am", 15}, Case{"12:00A", 0},
                   Case{"12A", 0}, Case{"12:30", 1230}, Case{"9:75", 0}, Case{"960", 0}, Case{"9:60P", 0},
                   Case{"13P", 0}, Case{"24:00", 2400}})
        EXPECT_EQ(parse_time(c.text), c.time) << c.text;
}

TEST(Fields, TimeIsAlwaysEightColumns) {
    // The width stays at eight so that columns line up even when there is no time. 0 and values
    // outside the day give blanks. 2400 is accepted and shown like noon, 12:00P, while 15 shows as
    // 0:15A and not 12:15A.
    struct Case { int time; const char* shown; };
    for (auto c : {Case{0, "        "}, Case{930, " 9:30A  "}, Case{1200, "12:00P  "}, Case{1230, "12:30P  "},
                   Case{1305, " 1:05P  "}, Case{2400, "12:00P  "}, Case{15, " 0:15A  "},
                   Case{-5, "        "}, Case{2401, "        "}, Case{30000, "        "}})
        EXPECT_EQ(format_time(c.time), c.shown) << c.time;
}

TEST(Fields, ParseAmount) {
    // The whole part takes at most eight digits, not counting leading zeros, and the cents one or
    // two. Anything over is refused as a whole and not cut: 45.555 gives zero. Commas and a minus
    // sign are skipped, so -20.00 is stored as 20.00. A T in front or behind returns 2, even when
    // the amount itself is refused.
    struct Case { const char* text; const char* digits; int taxable; };
    // digits: the twelve BCD digits expected.
    for (auto c : {Case{"45", "000000004500", 0}, Case{"45.5", "000000004550", 0}, Case{"45.555", "000000000000", 0},
                   Case{".5", "000000000050", 0}, Case{"45.", "000000000000", 0}, Case{"12345678", "001234567800", 0},
                   Case{"123456789", "000000000000", 0}, Case{"00012345678.9", "001234567890", 0},
                   Case{"1.2.34", "000000000000", 0}, Case{".75", "000000000075", 0},
                   Case{"1,250.00", "000000125000", 0}, Case{"-20.00", "000000002000", 0},
                   Case{"120T", "000000012000", 2}, Case{"T120", "000000012000", 2}, Case{"T", "000000000000", 2},
                   Case{"12.50t", "000000001250", 2}, Case{"12345678901", "000000000000", 0},
                   Case{"123456789.00T", "000000000000", 2}}) {
        Amount a{};
        EXPECT_EQ(parse_amount(c.text, a), c.taxable) << c.text;
        std::string digits;
        // Each byte holds two decimal digits, the high half first, and the last byte holds the
        // cents: 45.00 ends in 0x45, 0x00.
        for (auto byte : a) {
            digits += static_cast<char>('0' + (byte >> 4));
            digits += static_cast<char>('0' + (byte & 15));
        }
        EXPECT_EQ(digits, c.digits) << c.text;
    }
}

TEST(Fields, AmountIsElevenColumns) {
    // Eight whole digits, the point and two cents make eleven columns. Zero is printed as blanks,
    // so a refused amount looks the same as none entered.
    struct Case { const char* typed; const char* shown; };
    for (auto c : {Case{"", "           "}, Case{"0.01", "       0.01"}, Case{"1250", "    1250.00"},
                   Case{"0.75", "       0.75"}, Case{"99999999.99", "99999999.99"},
                   Case{"123456789.00", "           "}})
        EXPECT_EQ(format_amount(amount_of(c.typed)), c.shown) << c.typed;
}

TEST(Fields, AddAmountsCarriesAndWraps) {
    Amount sum{};
    // The cents overflow into the units: 99 + 1 leaves 00 and carries one.
    add_amounts(sum, amount_of("0.99"), amount_of("0.01"));
    EXPECT_EQ(sum, amount_of("1.00"));
    Amount largest;
    // Every digit is 9, so adding a cent carries through all twelve. The carry out of the top
    // digit is lost and the sum wraps to zero.
    largest.fill(0x99);
    add_amounts(sum, largest, amount_of("0.01"));
    EXPECT_EQ(sum, Amount{});
    Amount total = amount_of("10.50");
    // The destination is also an operand. The addition must not clear or overwrite the sum before
    // it has read it, or running totals like this one break.
    add_amounts(total, total, amount_of("89.50"));
    EXPECT_EQ(total, amount_of("100.00"));
}

TEST(Fields, Numbers) {
    // The width is a minimum: shorter numbers are padded on the left, longer ones such as 12345 in
    // two columns are printed whole.
    EXPECT_EQ(format_right_aligned(7, 2), " 7");
    EXPECT_EQ(format_right_aligned(31, 2), "31");
    EXPECT_EQ(format_right_aligned(-3, 3), " -3");
    EXPECT_EQ(format_right_aligned(12345, 2), "12345");
    EXPECT_EQ(two_digits(7), "07");
    EXPECT_EQ(two_digits(100), "100");
    EXPECT_EQ(format_date(pack_date(1985, 3, 15)), "03/15/85");
    // A packed date of 0 is not refused: it prints month 0, day 0 and the base year, 1983.
    EXPECT_EQ(format_date(0), "00/00/83");
}

TEST(Fields, BoundedNumber) {
    struct Case { const char* typed; int result; };
    // A number above the limit gives 0 and is not lowered to it: with a limit of 31, 32 is 0.
    // Leading blanks and whatever follows the digits are ignored, so " 7x" is 7.
    for (auto c : {Case{"31", 31}, Case{"32", 0}, Case{"0", 0}, Case{"-5", 0}, Case{"", 0}, Case{" 7x", 7}})
        EXPECT_EQ(bounded_number(c.typed, 31), c.result) << c.typed;
}

TEST(Fields, LeadingNumber) {
    // Blanks and tabs in front are skipped, one sign is accepted, and reading stops at the first
    // character that is no digit. Text that starts with something else gives 0, just like a typed
    // 0.
    EXPECT_EQ(leading_number("  \t42abc"), 42);
    EXPECT_EQ(leading_number("+7"), 7);
    EXPECT_EQ(leading_number("-7"), -7);
    EXPECT_EQ(leading_number("x1"), 0);
    EXPECT_EQ(leading_number("65537"), 1);  // the low 16 bits
}

}  // namespace
}  // namespace kelm::calendar
