// SPDX-License-Identifier: MIT
#include "interchange/text.h"

#include <cctype>
#include <cstdint>
#include <optional>

#include "platform/cp437.h"

namespace kelm::interchange {

namespace {

using platform::append_utf8;
using platform::decode_utf8;

// Converts text between code page 437 and UTF-8, and writes and reads the content lines that vCard
// and iCalendar share. On the way out a value goes through escaped_text first and then, behind its
// property name, through folded_line, whose own line ends must not be escaped. On the way in
// unfolded_lines joins the folded pieces again and leaves the escapes in place for its caller.
constexpr std::size_t kFoldOctets = 75;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The platform's table is asked first, then the control codes are searched by their glyphs. Byte
// 10 is passed over because line feeds separate the lines of a card text: its glyph must not turn
// into one.
std::optional<std::uint8_t> cp437_byte_of(char32_t ch) {
    if (auto byte = platform::unicode_to_cp437(ch)) return byte;
    for (int b = 1; b < 32; ++b)
        if (b != '\n' && platform::cp437_to_unicode(static_cast<std::uint8_t>(b)) == ch)
            return static_cast<std::uint8_t>(b);
    if (platform::cp437_to_unicode(127) == ch) return std::uint8_t{127};
    return std::nullopt;
}

}  // namespace

bool same_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::string trimmed(std::string_view s, std::string_view blanks) {
    const std::size_t first = s.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    return std::string(s.substr(first, s.find_last_not_of(blanks) - first + 1));
}

std::string utf8_of_cp437(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (char c : bytes) append_utf8(out, platform::cp437_to_unicode(static_cast<std::uint8_t>(c)));
    return out;
}

std::string cp437_of_utf8(std::string_view text, int& replaced) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        char32_t ch = 0;
        const std::size_t length = decode_utf8(text, at, ch);
        const std::optional<std::uint8_t> byte = length == 0 ? std::nullopt : cp437_byte_of(ch);
        if (byte) {
            out += static_cast<char>(*byte);
        } else {
            out += '?';
            // Added to, not reset, so a caller can total several texts in one counter.
            ++replaced;
        }
        // A malformed sequence has length 0; stepping one byte keeps the loop moving and decodes
        // afresh from the next byte.
        at += length == 0 ? 1 : length;
    }
    return out;
}

std::string escaped_text(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '\\' || c == ';' || c == ',') out += '\\';
        if (c == '\n') {
            out += "\\n";
            continue;
        }
        out += c;
    }
    return out;
}

std::string folded_line(std::string_view line) {
    std::string out;
    std::size_t room = kFoldOctets;
    for (std::size_t at = 0; at < line.size();) {
        std::size_t length = 1;
        while (at + length < line.size() && (static_cast<std::uint8_t>(line[at + length]) >> 6) == 2) ++length;
        // A character that does not fit moves whole to the next line. The blank that opens a
        // continuation takes one octet of its 75, so 150 ASCII letters come out as 75, 74 and 1.
        if (length > room) {
            out += "\r\n ";
            room = kFoldOctets - 1;
        }
        out.append(line.substr(at, length));
        room -= length;
        at += length;
    }
    return out += "\r\n";
}

std::vector<std::string> unfolded_lines(std::string_view text) {
    std::vector<std::string> lines;
    if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
    for_each_line(text, [&](std::string_view line) {
        // Just one blank is the fold mark; further ones belong to the value. A blank-led line with
        // nothing before it to continue is kept as it stands.
        if (!line.empty() && (line[0] == ' ' || line[0] == '\t') && !lines.empty())
            lines.back().append(line.substr(1));
        else if (!line.empty())
            lines.emplace_back(line);
    });
    return lines;
}

bool begins_with_component(std::string_view text, std::string_view component) {
    if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return false;
    text.remove_prefix(first);
    std::string_view line = text.substr(0, text.find_first_of("\r\n"));
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
    const std::string_view begin = "BEGIN:";
    // The length is tested first, so both cuts stay inside the line and a longer name cannot
    // match: for VCARD the line must have 6 + 5 = 11 characters.
    return line.size() == begin.size() + component.size() && same_ignoring_case(line.substr(0, begin.size()), begin) &&
           same_ignoring_case(line.substr(begin.size()), component);
}

}  // namespace kelm::interchange
