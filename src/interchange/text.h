// SPDX-License-Identifier: MIT
// Text between the organiser's character set (code page 437) and UTF-8, and
// the content lines of vCard and iCalendar: folded at 75 octets, CRLF-ended.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kelm::interchange {

// Code page 437 bytes as UTF-8, the control codes as the glyphs the screen shows.
std::string utf8_of_cp437(std::string_view bytes);

// UTF-8 as code page 437: a character the set lacks, and each byte of a
// malformed sequence, becomes "?" and is counted in replaced. The glyphs of
// the control codes come back as those codes, except the line feed's.
std::string cp437_of_utf8(std::string_view text, int& replaced);

// A text value of vCard or iCalendar, with backslash, semicolon, comma and
// line ends escaped.
std::string escaped_text(std::string_view text);

// A content line, folded so that no line exceeds 75 octets (a UTF-8 character
// is never split), each line ended by CR LF.
std::string folded_line(std::string_view line);

// Calls visit(line) for each line of a text, its CR LF or LF taken off.
template <class Visit>
void for_each_line(std::string_view text, Visit visit) {
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        visit(line);
        at = end + 1;
    }
}

// The content lines of a text: CR LF or LF ends, a line that starts with a
// blank or a tab continuing the one before. Empty lines are dropped.
std::vector<std::string> unfolded_lines(std::string_view text);

// Whether two texts are equal but for the case of ASCII letters.
bool same_ignoring_case(std::string_view a, std::string_view b);

// The text without the given characters at either end.
std::string trimmed(std::string_view s, std::string_view blanks = " \t");

// Whether the text, past a byte order mark and blank lines, begins with the
// content line "BEGIN:<component>" (in any case).
bool begins_with_component(std::string_view text, std::string_view component);

}  // namespace kelm::interchange
