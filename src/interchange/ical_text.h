// The text of iCalendar content lines: the organiser's code page 437 to UTF-8
// and back, escaped text values, and lines folded at 75 octets with CR LF.
#pragma once

#include <string>
#include <string_view>

namespace kelm::interchange {

std::string utf8_of_cp437(std::string_view text);

// Text in code page 437; characters the code page lacks (and bytes that are
// no UTF-8) are "?", counted in `replaced`.
struct Cp437Text {
    std::string text;
    int replaced = 0;
};
Cp437Text cp437_of_utf8(std::string_view text);

// A TEXT value with backslash, semicolon, comma and line ends escaped.
std::string escaped_text(std::string_view text);

// One content line ended by CR LF, folded so that no line holds more than 75
// octets and no UTF-8 character is split.
std::string folded_line(std::string_view line);

}  // namespace kelm::interchange
