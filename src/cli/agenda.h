// SPDX-License-Identifier: MIT
// kelm agenda: the day lists of a run of days as plain UTF-8 text.
#pragma once

#include <string>

#include "calendar/dates.h"
#include "cli/book_view.h"

namespace kelm::cli {

// Each day from `first` on for `days` days (stopping after the last supported
// year) as the day list shows it on `today`: its title, and when it has items
// the headings and each item's two lines, the description under the columns.
std::string agenda_text(BookView& book, calendar::ViewedDate first, int days, calendar::PackedDate today,
                        calendar::DateOrder order = calendar::DateOrder::kMonthDayYear);

}  // namespace kelm::cli
