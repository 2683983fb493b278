// SPDX-License-Identifier: MIT
// The text of the day list: its heading and the columns of an item's first
// line, the same on the screen, on paper and on the command line.
#pragma once

#include <string>

#include "calendar/dates.h"
#include "model/accountant/record.h"

namespace kelm::accountant {

// "Tuesday, March 5, 1985".
std::string day_title(const calendar::ViewedDate& day, calendar::DateOrder order = calendar::DateOrder::kMonthDayYear);

// The column headings above the items.
inline constexpr std::string_view kDayListHeadings = "  Time     $Amount$     O/A P/B";

// The first line of an item, column by column, so that a screen can
// highlight one of them: time, amount, kKindGap blanks, kind, kBusinessGap
// blanks, business.
struct ItemColumns {
    std::string time;      // eight columns
    std::string amount;    // the amount column
    std::string kind;      // "***" when completed, else "  A" or "  O"
    std::string business;  // "B" or "P"
};
inline constexpr int kKindGap = 4;
inline constexpr int kBusinessGap = 3;
ItemColumns item_columns(const Record& r);
// The same columns as one line.
std::string item_line(const Record& r);

// The amount column of a list or listing: the amount and the tax mark T.
std::string amount_column(const Record& r);

}  // namespace kelm::accountant
