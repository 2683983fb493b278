// SPDX-License-Identifier: MIT
#include "platform/terminal/charset.h"

#include <climits>
#include <cstdlib>
#include <cwchar>

#include "platform/cp437.h"

namespace kelm::platform {

namespace {

// A screen byte the line-drawing set can show: the set's characters that
// would do, best first (the double lines where a terminal has them, else the
// single ones), and the ASCII stand-in where it has none of them.
struct LineCharacter {
    std::uint8_t cp437;
    const char* drawing;
    char stand_in;
};

// clang-format off
constexpr LineCharacter kLineCharacters[] = {
    {0xB0, "a", '#'}, {0xB1, "a", '#'}, {0xB2, "a", '#'}, {0xB3, "x", '|'}, {0xB4, "u", '+'},
    {0xB5, "u", '+'}, {0xB6, "u", '+'}, {0xB7, "k", '+'}, {0xB8, "k", '+'}, {0xB9, "Gu", '+'},
    {0xBA, "Yx", '|'}, {0xBB, "Bk", '+'}, {0xBC, "Aj", '+'}, {0xBD, "j", '+'}, {0xBE, "j", '+'},
    {0xBF, "k", '+'}, {0xC0, "m", '+'}, {0xC1, "v", '+'}, {0xC2, "w", '+'}, {0xC3, "t", '+'},
    {0xC4, "q", '-'}, {0xC5, "n", '+'}, {0xC6, "t", '+'}, {0xC7, "t", '+'}, {0xC8, "Dm", '+'},
    {0xC9, "Cl", '+'}, {0xCA, "Hv", '+'}, {0xCB, "Iw", '+'}, {0xCC, "Ft", '+'}, {0xCD, "Rq", '='},
    {0xCE, "En", '+'}, {0xCF, "v", '+'}, {0xD0, "v", '+'}, {0xD1, "w", '+'}, {0xD2, "w", '+'},
    {0xD3, "m", '+'}, {0xD4, "m", '+'}, {0xD5, "l", '+'}, {0xD6, "l", '+'}, {0xD7, "n", '+'},
    {0xD8, "n", '+'}, {0xD9, "j", '+'}, {0xDA, "l", '+'}, {0xDB, "0", '#'}, {0xDC, "", '#'},
    {0xDD, "", '#'}, {0xDE, "", '#'}, {0xDF, "", '#'}, {0xFE, "", '#'},
    {0x04, "`", '*'}, {0x07, "~", '*'}, {0xF9, "~", '.'}, {0x10, "", '>'}, {0x11, "", '<'},
    {0x18, "-", '^'}, {0x19, ".", 'v'}, {0x1A, "+", '>'}, {0x1B, ",", '<'}, {0x1E, "", '^'},
    {0x1F, "", 'v'}, {0xF2, "z", '>'}, {0xF3, "y", '<'}, {0xE3, "{", '?'},
};
// clang-format on

// The terminal's character for each of the line-drawing set's; 0 where it has none.
std::array<char, 128> line_drawing_pairs(std::string_view acsc) {
    std::array<char, 128> pairs{};
    // The bound takes whole pairs only, so a stray last character is dropped: "qxl" maps q to x
    // and ignores l. If a character is listed twice, the later pair wins.
    for (std::size_t i = 0; i + 1 < acsc.size(); i += 2) {
        const auto from = static_cast<unsigned char>(acsc[i]);
        // The array has no room for names of 128 and up, and a zero value would read as "none", so
        // both are skipped.
        if (from < pairs.size() && acsc[i + 1] != 0) pairs[from] = acsc[i + 1];
    }
    return pairs;
}

// A byte that prints: not a control of either half.
bool printable(std::uint8_t byte) { return (byte >= 0x20 && byte < 0x7F) || byte >= 0xA0; }

}  // namespace

CharacterSet::CharacterSet() {
    for (int b = 0; b < 256; ++b) append_utf8(m_glyphs[b].bytes, cp437_to_unicode(static_cast<std::uint8_t>(b)));
    // With every entry at -1, typed() gives nothing for any byte until eight_bit() fills the
    // table.
    m_typed.fill(-1);
}

CharacterSet CharacterSet::eight_bit(const ByteOf& byte_of, const CharOf& char_of, std::string_view acsc,
                                     bool selects_line_drawing) {
    CharacterSet set;
    set.m_utf8 = false;
    const std::array<char, 128> pairs = line_drawing_pairs(acsc);
    for (int b = 0; b < 256; ++b) {
        Glyph& glyph = set.m_glyphs[b];
        const char32_t ch = cp437_to_unicode(static_cast<std::uint8_t>(b));
        // A conversion can succeed and still yield a control byte, which would act on the terminal
        // instead of showing a character, hence the printable() test.
        if (const std::optional<std::uint8_t> own = byte_of(ch); own && printable(*own)) {
            glyph = Glyph{std::string(1, static_cast<char>(*own)), false};
            continue;
        }
        // Stays only for a byte that has neither an own character nor a row in kLineCharacters.
        glyph = Glyph{"?", false};
        for (const LineCharacter& line : kLineCharacters) {
            if (line.cp437 != b) continue;
            glyph.bytes = std::string(1, line.stand_in);
            // For 0xCD, "Rq" tries R, then q; if acsc has neither, the '=' set just above remains.
            for (const char* d = line.drawing; *d; ++d) {
                if (const char shown = pairs[static_cast<unsigned char>(*d)]) {
                    glyph = Glyph{std::string(1, shown), selects_line_drawing};
                    break;
                }
            }
        }
        // One glyph that needs the line-drawing set is enough to mark the whole set.
        set.m_line_drawing = set.m_line_drawing || glyph.line_drawing;
    }
    for (int b = 0x80; b < 0x100; ++b) {
        const std::optional<char32_t> ch = char_of(static_cast<std::uint8_t>(b));
        const std::optional<std::uint8_t> cp437 = ch ? unicode_to_cp437(*ch) : std::nullopt;
        // Codes under 0x20 are refused as well, since as typed input they would coincide with
        // control characters.
        set.m_typed[b - 0x80] = cp437 && *cp437 >= 0x20 ? *cp437 : -1;
    }
    return set;
}

std::optional<std::uint8_t> CharacterSet::typed(std::uint8_t byte) const {
    // The range test must come first, as it keeps the index from going negative.
    if (byte < 0x80 || m_typed[byte - 0x80] < 0) return std::nullopt;
    return static_cast<std::uint8_t>(m_typed[byte - 0x80]);
}

CharacterSet locale_character_set(std::string_view acsc, bool selects_line_drawing) {
    // MB_CUR_MAX follows the current LC_CTYPE, so the locale has to be set before this call. Any
    // multibyte locale gets the UTF-8 glyphs.
    if (MB_CUR_MAX > 1) return CharacterSet();
    const auto byte_of = [](char32_t ch) -> std::optional<std::uint8_t> {
        char bytes[MB_LEN_MAX];
        std::mbstate_t state{};
        // Failure returns the largest size_t, so this one comparison rejects both errors and
        // characters needing several bytes.
        if (std::wcrtomb(bytes, static_cast<wchar_t>(ch), &state) != 1) return std::nullopt;
        return static_cast<std::uint8_t>(bytes[0]);
    };
    const auto char_of = [](std::uint8_t byte) -> std::optional<char32_t> {
        const char c = static_cast<char>(byte);
        wchar_t wide = 0;
        std::mbstate_t state{};
        // A null byte gives 0, and invalid or incomplete input gives huge values, so all of them
        // count as no character.
        if (std::mbrtowc(&wide, &c, 1, &state) != 1) return std::nullopt;
        return static_cast<char32_t>(wide);
    };
    return CharacterSet::eight_bit(byte_of, char_of, acsc, selects_line_drawing);
}

}  // namespace kelm::platform
