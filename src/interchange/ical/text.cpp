// SPDX-License-Identifier: MIT
#include "interchange/ical/text.h"

#include <algorithm>

namespace kelm::interchange {

// Working byte by byte cannot split a character, since UTF-8 multibyte sequences contain no ASCII
// bytes; CR LF becomes two blanks.
Cp437Text one_line_cp437_of_utf8(std::string_view text) {
    std::string line(text);
    std::replace_if(
        line.begin(), line.end(), [](char c) { return c == '\t' || c == '\n' || c == '\r'; }, ' ');
    Cp437Text out;
    out.text = cp437_of_utf8(line, out.replaced);
    return out;
}

}  // namespace kelm::interchange
