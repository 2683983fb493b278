// SPDX-License-Identifier: MIT
// The summary of an iCalendar item as the organiser's one-line text (the code
// page, escaping and folding are in interchange/text.h).
#pragma once

#include <string>
#include <string_view>

#include "interchange/text.h"

namespace kelm::interchange {

// Text in code page 437 for a one-line record: tabs and line ends become
// blanks; characters the code page lacks (and bytes that are no UTF-8) are
// "?", counted in `replaced`.
struct Cp437Text {
    std::string text;
    int replaced = 0;
};
Cp437Text one_line_cp437_of_utf8(std::string_view text);

}  // namespace kelm::interchange
