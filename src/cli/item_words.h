// SPDX-License-Identifier: MIT
// An item in the commands' own words, one line: "Tue 12/22/26 3:00P Dentist",
// the date in the order of the settings, the time as the day list shows it,
// the description in UTF-8.
#pragma once

#include <string>

#include "calendar/dates.h"
#include "model/accountant/record.h"

namespace kelm::cli {

// "Tue" for a packed date.
std::string weekday_words(calendar::PackedDate day);
// "Tue 12/22/26".
std::string day_words(calendar::PackedDate day, calendar::DateOrder order);
// "3:00P", empty for no time.
std::string time_words(int time);
// "Tue 12/22/26 3:00P Dentist", without the time when it has none.
std::string item_words(calendar::PackedDate day, const accountant::Record& r, calendar::DateOrder order);
// "every Tuesday", "every day", "every month on the 22nd"... of a recurrence code.
std::string recurrence_words(std::uint16_t code, calendar::DateOrder order);

}  // namespace kelm::cli
