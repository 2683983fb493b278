#include "interchange/ical_text.h"

#include <cstdint>
#include <optional>

#include "platform/cp437.h"

namespace kelm::interchange {

namespace {

void append_utf8(std::string& out, char32_t ch) {
    if (ch < 0x80) {
        out += static_cast<char>(ch);
    } else if (ch < 0x800) {
        out += static_cast<char>(0xC0 | ch >> 6);
        out += static_cast<char>(0x80 | (ch & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | ch >> 12);
        out += static_cast<char>(0x80 | (ch >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (ch & 0x3F));
    }
}

bool is_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Decodes one UTF-8 character at `at` and moves past it; nothing for a
// malformed sequence, of which one byte is passed over.
std::optional<char32_t> next_character(std::string_view text, std::size_t& at) {
    const auto lead = static_cast<unsigned char>(text[at++]);
    if (lead < 0x80) return lead;
    int length = lead >= 0xF0 && lead < 0xF8 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC2 && lead < 0xE0 ? 1 : -1;
    if (length < 0) return std::nullopt;
    char32_t ch = lead & (0x3F >> length);
    for (int i = 0; i < length; ++i, ++at) {
        if (at >= text.size() || !is_continuation(static_cast<unsigned char>(text[at]))) return std::nullopt;
        ch = ch << 6 | (static_cast<unsigned char>(text[at]) & 0x3F);
    }
    return ch;
}

}  // namespace

std::string utf8_of_cp437(std::string_view text) {
    std::string out;
    for (char c : text) append_utf8(out, platform::cp437_to_unicode(static_cast<std::uint8_t>(c)));
    return out;
}

Cp437Text cp437_of_utf8(std::string_view text) {
    Cp437Text out;
    for (std::size_t at = 0; at < text.size();) {
        const std::optional<char32_t> ch = next_character(text, at);
        std::optional<std::uint8_t> byte;
        if (ch == U'\t' || ch == U'\n' || ch == U'\r') {
            byte = ' ';
        } else if (ch == platform::cp437_to_unicode(0x7F)) {
            byte = 0x7F;  // the one glyph that typing cannot give
        } else if (ch) {
            byte = platform::unicode_to_cp437(*ch);
        }
        if (!byte) ++out.replaced;
        out.text += static_cast<char>(byte.value_or('?'));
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
    std::size_t room = 75;
    while (line.size() > room) {
        std::size_t cut = room;
        while (cut > 0 && is_continuation(static_cast<unsigned char>(line[cut]))) --cut;
        out.append(line.substr(0, cut));
        out += "\r\n ";
        line.remove_prefix(cut);
        room = 74;  // the leading blank of a continuation line counts
    }
    out.append(line);
    out += "\r\n";
    return out;
}

}  // namespace kelm::interchange
