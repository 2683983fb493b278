// SPDX-License-Identifier: MIT
// Packed dates, calendar arithmetic, and reading and printing dates.
#include <gtest/gtest.h>

#include "calendar/dates.h"

namespace kelm::calendar {
namespace {

// A packed date is (year - 1983) * 512 + month * 32 + day. For 15 March 1985 that is 2 * 512 + 3 *
// 32 + 15 = 1135, or 0x046F. The last supported day, 31 December 2099, gives 59807, which still
// fits in 16 unsigned bits but not in 15.
TEST(Dates, PackAndUnpackRoundTrip) {
    EXPECT_EQ(pack_date(1983, 1, 1), 0x0021);
    EXPECT_EQ(pack_date(1985, 3, 15), 0x046F);
    for (PackedDate d : {pack_date(1983, 1, 1), pack_date(1985, 3, 15), pack_date(2099, 12, 31)}) {
        ViewedDate v;
        set_viewed_date(v, d);
        EXPECT_EQ(pack_viewed_date(v), d);
    }
    ViewedDate v;
    set_viewed_date(v, pack_date(2099, 12, 31));
    EXPECT_EQ(v.year, 2099);
    EXPECT_EQ(v.month, 12);
    EXPECT_EQ(v.day, 31);
}

TEST(Dates, MonthLengths) {
    // 2000 is a leap year because it divides by 400, and 2096 is the last one in the range. 2100,
    // which breaks the rule of every fourth year, lies outside it.
    struct Case { int year, month, days; };
    for (auto c : {Case{1984, 2, 29}, Case{1988, 2, 29}, Case{2000, 2, 29}, Case{2096, 2, 29}, Case{1983, 2, 28},
                   Case{1985, 2, 28}, Case{1999, 2, 28}, Case{1985, 4, 30}, Case{1985, 12, 31}, Case{1985, 1, 31}})
        EXPECT_EQ(month_length(c.year, c.month), c.days) << c.year << "-" << c.month;
}

TEST(Dates, FirstWeekdayMatchesTheGregorianCalendarFrom1983To2099) {
    // Weekdays count from Sunday as 0, so 6 says that 1 January 1983 was a Saturday.
    EXPECT_EQ(first_weekday(1983, 1), 6);
    EXPECT_EQ(first_weekday(1983, 2), 2);
    EXPECT_EQ(first_weekday(1984, 3), 4);
    EXPECT_EQ(first_weekday(1985, 1), 2);
    EXPECT_EQ(first_weekday(2000, 1), 6);
    EXPECT_EQ(first_weekday(2099, 12), 2);
    // Every month of the range against the civil calendar (Zeller's congruence).
    for (int y = 1983; y <= 2099; ++y) {
        for (int m = 1; m <= 12; ++m) {
            // The formula treats January and February as months 13 and 14 of the year before,
            // which puts the leap day at the end of its year.
            int mm = m < 3 ? m + 12 : m, yy = m < 3 ? y - 1 : y;
            // The remainder counts from Saturday as 0. For March 1985 the sum is 1 + 10 + 85 + 21
            // + 4 + 95 = 216, and 216 % 7 = 6, a Friday. Adding five times the century instead of
            // subtracting it twice gives the same remainder and keeps the sum positive, so %
            // cannot return a negative number.
            int h = (1 + 13 * (mm + 1) / 5 + yy % 100 + yy % 100 / 4 + yy / 100 / 4 + 5 * (yy / 100)) % 7;
            // Shifts the count to Sunday as 0: the 6 for March 1985 becomes (6 + 6) % 7 = 5, still
            // Friday.
            int sunday_based = (h + 6) % 7;
            ASSERT_EQ(first_weekday(y, m), sunday_based) << y << "-" << m;
        }
    }
}

TEST(Dates, Names) {
    // These names count from Sunday as 1 and wrap round after seven, so 8 is Sunday again and 0 is
    // Saturday.
    EXPECT_EQ(weekday_name(7), "Saturday");
    EXPECT_EQ(weekday_name(8), "Sunday");
    EXPECT_EQ(weekday_name(0), "Saturday");
    // The abbreviations count from Sunday as 0, one less than weekday_name for the same day. "Sun"
    // has a space in front to fill the same four columns as "Tues".
    EXPECT_EQ(weekday_abbreviation(2), "Tues");
    EXPECT_EQ(weekday_abbreviation(0), " Sun");
    EXPECT_EQ(month_name(9), "September");
    // The fields stand in the order day, month, year: this is 5 March 1985, not 3 May.
    ViewedDate v{5, 3, 1985};
    EXPECT_EQ(viewed_weekday_name(v), "Tuesday");
}

TEST(Dates, ParseDate) {
    // Two-digit years from 83 belong to the 1900s and lower ones to the 2000s, so 82 is 2082.
    // Three digits are added to 1900: 100 is 2000, 183 is 2083. A missing year becomes 1983 and a
    // missing day 1. Slash, hyphen and dot all separate, even mixed in one date.
    struct Case { const char* text; int year, month, day; };
    for (auto c : {Case{"3/15/85", 1985, 3, 15}, Case{"03-15-85", 1985, 3, 15}, Case{"1/2/03", 2003, 1, 2},
                   Case{"1/2/83", 1983, 1, 2}, Case{"1/2/82", 2082, 1, 2}, Case{"5", 1983, 5, 1},
                   Case{"7-4-86", 1986, 7, 4}, Case{"7/4-86", 1986, 7, 4}, Case{"12/25", 1983, 12, 25},
                   Case{"1/1/100", 2000, 1, 1}, Case{"3/15/1985", 1985, 3, 15},
                   Case{"12/20/2026", 2026, 12, 20}, Case{"1/2/183", 2083, 1, 2}, Case{"3.15.85", 1985, 3, 15}}) {
        ViewedDate v;
        const PackedDate d = parse_date(c.text, v);
        EXPECT_EQ(v.year, c.year) << c.text;
        EXPECT_EQ(v.month, c.month) << c.text;
        EXPECT_EQ(v.day, c.day) << c.text;
        EXPECT_EQ(d, pack_date(c.year, c.month, c.day)) << c.text;
    }
    // Empty text returns 0 and leaves the caller's date alone, so a date set beforehand survives
    // an empty entry.
    ViewedDate kept{9, 9, 1999};
    EXPECT_EQ(parse_date("", kept), 0);
    EXPECT_EQ(kept.year, 1999);
}

// Each order reads what it shows, a four-digit year included; without a year
// the parts are month and day, or day and month in day-first order.
TEST(Dates, ParseDateInEachOrder) {
    struct Case { DateOrder order; const char* text; int year, month, day; };
    for (auto c : {Case{DateOrder::kDayMonthYear, "15.03.85", 1985, 3, 15},
                   Case{DateOrder::kDayMonthYear, "20/12/2026", 2026, 12, 20},
                   Case{DateOrder::kDayMonthYear, "23.01", 1983, 1, 23},
                   Case{DateOrder::kYearMonthDay, "85-03-15", 1985, 3, 15},
                   Case{DateOrder::kYearMonthDay, "2026-12-20", 2026, 12, 20},
                   Case{DateOrder::kYearMonthDay, "183-1-2", 2083, 1, 2},
                   Case{DateOrder::kYearMonthDay, "01-23", 1983, 1, 23}}) {
        ViewedDate v;
        // The order has to match the text. In month-first order, "15.03.85" would put 15 where the
        // month belongs.
        parse_date(c.text, v, c.order);
        EXPECT_EQ(v.year, c.year) << c.text;
        EXPECT_EQ(v.month, c.month) << c.text;
        EXPECT_EQ(v.day, c.day) << c.text;
    }
}

// Two-digit years for 1983..2082, which read back as the same year; three
// for 2083..2099, whose last two digits would read back as the 1980s and 90s.
TEST(Dates, FormatDateReadsBackInEachOrder) {
    // The order also picks the separator: slashes for month first, dots for day first, hyphens for
    // year first. The boundary rows are 2082, printed as 82, and 2083, printed as 183, which is
    // 2083 - 1900.
    struct Case { int year, month, day; DateOrder order; const char* text; };
    for (auto c : {Case{1985, 3, 15, DateOrder::kMonthDayYear, "03/15/85"},
                   Case{2000, 1, 1, DateOrder::kMonthDayYear, "01/01/00"},
                   Case{2026, 12, 20, DateOrder::kMonthDayYear, "12/20/26"},
                   Case{2082, 12, 31, DateOrder::kMonthDayYear, "12/31/82"},
                   Case{2083, 1, 1, DateOrder::kMonthDayYear, "01/01/183"},
                   Case{2099, 12, 31, DateOrder::kMonthDayYear, "12/31/199"},
                   Case{1985, 3, 15, DateOrder::kDayMonthYear, "15.03.85"},
                   Case{2026, 12, 20, DateOrder::kYearMonthDay, "26-12-20"}}) {
        const PackedDate d = pack_date(c.year, c.month, c.day);
        EXPECT_EQ(format_date(d, c.order), c.text);
        ViewedDate v;
        EXPECT_EQ(parse_date(format_date(d, c.order), v, c.order), d) << c.text;
    }
    // The arguments are month, then day, whatever the order printed: 1 and 23 come out as 23.01.
    EXPECT_EQ(format_day_of_year(1, 23, DateOrder::kDayMonthYear), "23.01");
    EXPECT_EQ(date_form(DateOrder::kYearMonthDay), "YY-MM-DD");
}

TEST(Dates, SupportedRange) {
    // The braces give day, month, year. The day is checked against the length of its own month, so
    // 29 February passes in 1984 while 30 February fails.
    EXPECT_TRUE(is_supported_date({15, 3, 1985}));
    EXPECT_TRUE(is_supported_date({29, 2, 1984}));
    EXPECT_FALSE(is_supported_date({30, 2, 1986}));
    EXPECT_FALSE(is_supported_date({15, 3, 3885}));
    EXPECT_FALSE(is_supported_date({1, 13, 1985}));
    EXPECT_FALSE(is_supported_date({0, 1, 1985}));
    EXPECT_FALSE(is_supported_date({1, 1, 2100}));
}

}  // namespace
}  // namespace kelm::calendar
