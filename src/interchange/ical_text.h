// iCalendar's text values: escaped, and the summary of an item as the
// organiser's text (the code page and folding are in interchange/text.h).
#pragma once

#include <string>
#include <string_view>

#include "interchange/text.h"

namespace kelm::interchange {

// A TEXT value with backslash, semicolon, comma and line ends escaped.
std::string escaped_text(std::string_view text);

// Text in code page 437 for a one-line record: tabs and line ends become
// blanks; characters the code page lacks (and bytes that are no UTF-8) are
// "?", counted in `replaced`.
struct Cp437Text {
    std::string text;
    int replaced = 0;
};
Cp437Text one_line_cp437_of_utf8(std::string_view text);

}  // namespace kelm::interchange
