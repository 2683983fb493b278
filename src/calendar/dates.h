// SPDX-License-Identifier: MIT
// Packed dates (year - 1983, month and day in one word), the viewed date of
// the appointment book, calendar arithmetic for 1983..2099, and dates parsed
// from and formatted as text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kelm::platform {
struct DateTime;
}

namespace kelm::calendar {

using PackedDate = std::uint16_t;

inline constexpr int kFirstYear = 1983;
inline constexpr int kLastYear = 2099;

struct ViewedDate {
    int day = 1;
    int month = 1;
    int year = kFirstYear;
};

constexpr PackedDate pack_date(int year, int month, int day) {
    return static_cast<PackedDate>((year - kFirstYear) * 512 + month * 32 + day);
}
constexpr int day_of(PackedDate d) { return d & 31; }
constexpr int month_of(PackedDate d) { return (d >> 5) & 15; }
constexpr int year_of(PackedDate d) { return (d >> 9) + kFirstYear; }

PackedDate pack_viewed_date(const ViewedDate& v);
void set_viewed_date(ViewedDate& v, PackedDate d);

int month_length(int year, int month);
// Weekday of the 1st of the month, 0 = Sunday .. 6 = Saturday.
int first_weekday(int year, int month);
inline int month_length(const ViewedDate& v) { return month_length(v.year, v.month); }
inline int first_weekday(const ViewedDate& v) { return first_weekday(v.year, v.month); }

// Full weekday name of n modulo 7, 1 = Sunday .. 0 = Saturday.
std::string_view weekday_name(int n);
std::string_view viewed_weekday_name(const ViewedDate& v);
// Four-column abbreviation, 0 = Sunday .. 6 = Saturday.
std::string_view weekday_abbreviation(int n);
std::string_view month_name(int month);

// A month that may lie one year out either way (0 is December of the year
// before, 13 January of the next), brought into its year.
struct YearMonth {
    int year;
    int month;
};
constexpr YearMonth wrapped_month(int year, int month) {
    if (month < 1) month += 12, --year;
    if (month > 12) month -= 12, ++year;
    return {year, month};
}
constexpr bool is_supported_year(int year) { return year >= kFirstYear && year <= kLastYear; }

// Moves the viewed date's month to `month` (which may lie one year out),
// unless that leaves 1983..2099; the day is left as it is.
void step_month(ViewedDate& v, int month);

// True when the date is a real day of 1983..2099.
bool is_supported_date(const ViewedDate& v);

// The order of a date's parts, as the user reads and types them.
enum class DateOrder { kMonthDayYear, kDayMonthYear, kYearMonthDay };

// "MM/DD/YY", "DD.MM.YY" or "YY-MM-DD": the form dates are shown in.
std::string_view date_form(DateOrder order);
// "mm/dd", "dd.mm" or "mm-dd": a day of the year without its year.
std::string_view day_of_year_form(DateOrder order);

// Reads a typed date into the viewed date; 0 and no change for an empty entry.
// The parts may be split by '/', '-' or '.'; a year of four digits is the
// year, a shorter one counts from 1900, and below 1983 from 2000. Without a
// year the parts are month and day (day and month in day-first order).
PackedDate parse_date(std::string_view text, ViewedDate& v, DateOrder order = DateOrder::kMonthDayYear);
PackedDate read_system_date(const platform::DateTime& now, ViewedDate& v);

// A number with a leading 0 below 10: "07", "31", "100".
std::string two_digits(int n);
// MM/DD/YY (or the order's form); years up to 2082 show two digits, which
// read back as the same year, and 2083..2099 three ("183").
std::string format_date(PackedDate d, DateOrder order = DateOrder::kMonthDayYear);
// "March 5, 1985", "5 March 1985" or "1985 March 5".
std::string long_date(const ViewedDate& v, DateOrder order = DateOrder::kMonthDayYear);
// The month and day in the order's form: "03/15", "15.03", "03-15".
std::string format_day_of_year(int month, int day, DateOrder order = DateOrder::kMonthDayYear);

}  // namespace kelm::calendar
