// SPDX-License-Identifier: MIT
#include "cli/agenda.h"

#include "interchange/text.h"
#include "model/accountant/day_row.h"

namespace kelm::cli {

namespace {

std::string without_trailing_blanks(std::string line) {
    // A line of blanks alone, or an empty one, gives npos, and npos + 1 wraps to 0, so the whole
    // line is erased.
    line.erase(line.find_last_not_of(' ') + 1);
    return line;
}

// The day list of one day.
std::string day_text(const accountant::MonthBook& month, const calendar::ViewedDate& day, calendar::PackedDate today,
                     calendar::DateOrder order) {
    std::string text = accountant::day_title(day, order) + "\n";
    const accountant::MonthBook::DayTable items = month.items_of_day(calendar::pack_viewed_date(day), today);
    if (items.count() > 0) text += without_trailing_blanks(std::string(accountant::kDayListHeadings)) + "\n";
    for (const accountant::Record& r : items.records()) {
        text += without_trailing_blanks(accountant::item_line(r)) + "\n";
        // The ten blanks in front put the description under the columns of the item's first line.
        text += without_trailing_blanks("          " + interchange::utf8_of_cp437(r.text())) + "\n";
    }
    return text;
}

void step_one_day(calendar::ViewedDate& d) {
    // The month is still the old one here, so its own length decides: 31 December 2026 becomes day
    // 32, which is past 31, then day 1 of month 13, then 1 January 2027.
    if (++d.day <= calendar::month_length(d)) return;
    d.day = 1;
    if (++d.month > 12) d.month = 1, ++d.year;
}

}  // namespace

std::string agenda_text(BookView& book, calendar::ViewedDate first, int days, calendar::PackedDate today,
                        calendar::DateOrder order) {
    std::string text;
    calendar::ViewedDate day = first;
    // The date is tested before the body, so no month past the supported range is asked of the
    // book.
    for (int n = 0; n < days && calendar::is_supported_date(day); ++n, step_one_day(day)) {
        if (n > 0) text += "\n";
        text += day_text(book.month(day.year, day.month), day, today, order);
    }
    return text;
}

}  // namespace kelm::cli
