// SPDX-License-Identifier: MIT
#include "calendar/dates.h"

#include <array>
#include <optional>

#include "calendar/fields.h"
#include "platform/platform.h"

namespace kelm::calendar {

namespace {

// clang-format off
constexpr std::array<std::string_view, 13> kMonthNames = {
    "", "January", "February", "March", "April", "May", "June",
    "July", "August", "September", "October", "November", "December"};
// This table is indexed from 1 for Sunday, with Saturday at 0 because 7 modulo 7 is 0. The
// abbreviations below start with Sunday at 0, so the same number names different days in the two
// tables.
constexpr std::array<std::string_view, 7> kWeekdayNames = {
    "Saturday", "Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday"};
constexpr std::array<std::string_view, 7> kWeekdayAbbreviations = {
    " Sun", " Mon", "Tues", " Wed", "Thur", " Fri", " Sat"};
// clang-format on
// Days before each month in a common year, as far as they matter modulo 7.
constexpr std::array<int, 13> kMonthOffsets = {0, 0, 3, 3, 6, 8, 11, 13, 16, 19, 21, 24, 26};

std::size_t find_separator(std::string_view text, std::size_t from) { return text.find_first_of("/-.", from); }

}  // namespace

PackedDate pack_viewed_date(const ViewedDate& v) { return pack_date(v.year, v.month, v.day); }

void set_viewed_date(ViewedDate& v, PackedDate d) {
    v.day = day_of(d);
    v.month = month_of(d);
    v.year = year_of(d);
}

// Dividing by 4 is a sufficient leap year test for 1983 to 2099: 2000 was a leap year, and the
// exceptions 1900 and 2100 lie outside. A month number out of range gives 31.
int month_length(int year, int month) {
    switch (month) {
    case 4:
    case 6:
    case 9:
    case 11: return 30;
    case 2: return year % 4 == 0 ? 29 : 28;
    default: return 31;
    }
}

// Returns 0 for Sunday to 6 for Saturday. Each year moves the weekday on by one, and each leap
// year before this one by another; the 6 is Saturday, 1 January 1983. For March 2024, 41 + 10 + 6
// = 57, plus 3 + 1 for the month is 61, and 61 modulo 7 is 5, Friday.
int first_weekday(int year, int month) {
    const int a = year - kFirstYear;
    // The first leap year, 1984, has offset 1 and counts only from the year after it, hence the
    // test for a remainder of 2 or more.
    const int leap_days = a / 4 + (a % 4 >= 2 ? 1 : 0);
    const int base = a + leap_days + 6;
    int offset = month >= 1 && month <= 12 ? kMonthOffsets[month] : 0;
    // The leap day of the year itself shifts only the months after February.
    if (year % 4 == 0 && month > 2) ++offset;
    // The second modulo keeps the result in 0..6 even when a year before the first one makes the
    // sum negative.
    return ((offset + base) % 7 + 7) % 7;
}

std::string_view weekday_name(int n) { return kWeekdayNames[((n % 7) + 7) % 7]; }

// Day 1 adds the one that turns the numbering from 0 into the name table's numbering from 1. For
// 15 March 2024, 5 + 15 = 20, which is 6 modulo 7, Friday.
std::string_view viewed_weekday_name(const ViewedDate& v) { return weekday_name(first_weekday(v) + v.day); }

std::string_view weekday_abbreviation(int n) { return kWeekdayAbbreviations[((n % 7) + 7) % 7]; }

std::string_view month_name(int month) { return month >= 1 && month <= 12 ? kMonthNames[month] : ""; }

// Month and year change together or, outside the supported years, not at all.
void step_month(ViewedDate& v, int month) {
    const YearMonth m = wrapped_month(v.year, month);
    if (!is_supported_year(m.year)) return;
    v.month = m.month;
    v.year = m.year;
}

bool is_supported_date(const ViewedDate& v) {
    return v.year >= kFirstYear && v.year <= kLastYear && v.month >= 1 && v.month <= 12 && v.day >= 1 &&
           v.day <= month_length(v);
}

// Empty text returns 0 and leaves v untouched. Otherwise v is overwritten with whatever was read,
// without a range check; is_supported_date is the test for that.
PackedDate parse_date(std::string_view text, ViewedDate& v, DateOrder order) {
    if (text.empty()) return 0;
    // The leading numbers of up to three parts; a missing part reads as none.
    std::array<std::optional<int>, 3> parts{leading_number(text)};
    for (std::size_t i = 1, at = find_separator(text, 0); i < parts.size() && at != std::string_view::npos;
         ++i, at = find_separator(text, at + 1))
        parts[i] = leading_number(text.substr(at + 1));
    // The year is taken from the front only if there are three parts. With two, as in "3-15", the
    // text is read as month and day in this order too.
    const bool year_first = order == DateOrder::kYearMonthDay && parts[2];
    const std::optional<int> year = year_first ? parts[0] : parts[2];
    const std::optional<int> first = year_first ? parts[1] : parts[0];
    const std::optional<int> second = year_first ? parts[2] : parts[1];
    const bool day_first = order == DateOrder::kDayMonthYear;
    v.month = (day_first ? second : first).value_or(1);
    v.day = (day_first ? first : second).value_or(1);
    v.year = kFirstYear;
    // Numbers below 1000 count from 1900, and a result before 1983 moves up a century: 85 gives
    // 1985, 24 gives 1924 and then 2024. Without a year the first supported one is used.
    if (year) v.year = *year >= 1000 ? *year : *year + 1900;
    if (v.year < kFirstYear) v.year += 100;
    return pack_viewed_date(v);
}

PackedDate read_system_date(const platform::DateTime& now, ViewedDate& v) {
    v.year = now.year;
    v.month = now.month;
    v.day = now.day;
    return pack_viewed_date(v);
}

// Pads to at least two digits; longer numbers keep their digits, which format_date needs for late
// years.
std::string two_digits(int n) {
    std::string text(n < 10 ? 1 : 0, '0');
    return text += std::to_string(n);
}

std::string_view date_form(DateOrder order) {
    switch (order) {
    case DateOrder::kDayMonthYear: return "DD.MM.YY";
    case DateOrder::kYearMonthDay: return "YY-MM-DD";
    default: return "MM/DD/YY";
    }
}

std::string_view day_of_year_form(DateOrder order) {
    switch (order) {
    case DateOrder::kDayMonthYear: return "dd.mm";
    case DateOrder::kYearMonthDay: return "mm-dd";
    default: return "mm/dd";
    }
}

std::string format_day_of_year(int month, int day, DateOrder order) {
    // The separator is the third character of the form, so each form must keep it in that
    // position.
    const char separator = date_form(order)[2];
    if (order == DateOrder::kDayMonthYear) return two_digits(day) + separator + two_digits(month);
    return two_digits(month) + separator + two_digits(day);
}

std::string long_date(const ViewedDate& v, DateOrder order) {
    const std::string month(month_name(v.month)), day = std::to_string(v.day), year = std::to_string(v.year);
    switch (order) {
    case DateOrder::kDayMonthYear: return day + " " + month + " " + year;
    case DateOrder::kYearMonthDay: return year + " " + month + " " + day;
    default: return month + " " + day + ", " + year;
    }
}

std::string format_date(PackedDate d, DateOrder order) {
    const int year = year_of(d);
    // From 2083 on, two digits would be read back as 19xx, so the offset from 1900 is written
    // instead: 2090 becomes 190, which parse_date turns into 2090 again.
    const std::string yy = two_digits(year <= 2082 ? year % 100 : year - 1900);
    const char separator = date_form(order)[2];
    const std::string month_day = format_day_of_year(month_of(d), day_of(d), order);
    if (order == DateOrder::kYearMonthDay) return yy + separator + month_day;
    return month_day + separator + yy;
}

}  // namespace kelm::calendar
