/*
 * Prepares text in both directions: escaping for iCalendar output, and flattening to one line
 * before conversion to code page 437.
 */
#include "interchange/ical_text.h"

#include <algorithm>

namespace kelm::interchange {

Cp437Text one_line_cp437_of_utf8(std::string_view text) {
    std::string line(text);
    std::replace_if(line.begin(), line.end(), [](char c) { return c == '\t' || c == '\n' || c == '\r'; }, ' ');
    Cp437Text out;
    out.text = cp437_of_utf8(line, out.replaced);
    return out;
}

std::string escaped_text(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '\\' || c == ';' || c == ',') out += '\\';
        // The line end itself is dropped: backslash and n stand for it.
        if (c == '\n') {
            out += "\\n";
            continue;
        }
        out += c;
    }
    return out;
}

}  // namespace kelm::interchange
