// SPDX-License-Identifier: MIT
#include "cli/item_words.h"

#include "interchange/text.h"

namespace kelm::cli {

namespace {

// Turns dates, times, records and recurrence codes into the short words the commands print. The
// pieces build on one another: the weekday goes into the day words, and these with the time and
// the text make an item's line. A time of 0 stands for no time and adds no word. The names start
// with Sunday because weekday_words counts it as 0.
constexpr const char* kWeekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

std::string ordinal(int n) {
    const int tens = n % 100 / 10, units = n % 10;
    // The tens digit is tested first so that 11 to 13 take "th": 112 has tens 1 and gives 112th,
    // 22 has tens 2 and gives 22nd.
    const char* suffix = tens == 1 ? "th" : units == 1 ? "st" : units == 2 ? "nd" : units == 3 ? "rd" : "th";
    return std::to_string(n) + suffix;
}

}  // namespace

std::string weekday_words(calendar::PackedDate day) {
    // The weekday of the 1st plus the days since then: with the 1st a Tuesday (2), the 22nd gives
    // (2 + 22 - 1) % 7 = 2, Tuesday again.
    const int weekday =
        (calendar::first_weekday(calendar::year_of(day), calendar::month_of(day)) + calendar::day_of(day) - 1) % 7;
    return kWeekdays[weekday];
}

std::string day_words(calendar::PackedDate day, calendar::DateOrder order) {
    std::string words = weekday_words(day);
    words += ' ';
    words += calendar::format_date(day, order);
    return words;
}

std::string time_words(int time) {
    std::string text = time == 0 ? std::string() : calendar::format_time(time);
    std::erase(text, ' ');
    return text;
}

std::string item_words(calendar::PackedDate day, const accountant::Record& r, calendar::DateOrder order) {
    std::string line = day_words(day, order);
    if (r.time != 0) {
        line += ' ';
        line += time_words(r.time);
    }
    line += ' ';
    line += interchange::utf8_of_cp437(r.text());
    return line;
}

std::string recurrence_words(std::uint16_t code, calendar::DateOrder order) {
    using accountant::Recurrence;
    std::string words = "every ";
    switch (accountant::recurrence_of(code)) {
    case Recurrence::kDaily: words += "day"; break;
    case Recurrence::kWeekly: words += calendar::weekday_name(accountant::weekday_of(code)); break;
    case Recurrence::kMonthly: words += "month on the " + ordinal(accountant::day_of_month_of(code)); break;
    case Recurrence::kQuarterly: words += "quarter on day " + std::to_string(accountant::quarter_day_of(code)); break;
    case Recurrence::kAnnual:
        words += "year on ";
        words += calendar::format_day_of_year(calendar::month_of(code), calendar::day_of(code), order);
        break;
    // Returns at once, dropping the "every " already begun.
    default: return "never";
    }
    return words;
}

}  // namespace kelm::cli
