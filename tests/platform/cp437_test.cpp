// SPDX-License-Identifier: MIT
// Code page 437: the character shown for every screen byte, and the byte a
// typed character becomes.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "platform/cp437.h"

namespace kelm::platform {
namespace {

std::string code_point(char32_t ch) {
    char text[16];
    std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(ch));
    return text;
}

std::string byte_name(int byte) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", byte);
    return text;
}

std::string shown(std::optional<std::uint8_t> byte) { return byte ? byte_name(*byte) : "nothing"; }

// The IBM PC chart, sixteen bytes a row. Byte 0 shows as a blank, 1..31 and
// 127 as the PC's glyphs for the control codes, 255 as a no-break space.
struct ChartRow {
    int first;
    std::u32string_view glyphs;
};

constexpr ChartRow kChart[] = {
    {0x00, U" ☺☻♥♦♣♠•◘○◙♂♀♪♫☼"},
    {0x10, U"►◄↕‼¶§▬↨↑↓→←∟↔▲▼"},
    {0x20, U" !\"#$%&'()*+,-./"},
    {0x30, U"0123456789:;<=>?"},
    {0x40, U"@ABCDEFGHIJKLMNO"},
    {0x50, U"PQRSTUVWXYZ[\\]^_"},
    {0x60, U"`abcdefghijklmno"},
    {0x70, U"pqrstuvwxyz{|}~⌂"},
    {0x80, U"ÇüéâäàåçêëèïîìÄÅ"},
    {0x90, U"ÉæÆôöòûùÿÖÜ¢£¥₧ƒ"},
    {0xA0, U"áíóúñÑªº¿⌐¬½¼¡«»"},
    {0xB0, U"░▒▓│┤╡╢╖╕╣║╗╝╜╛┐"},
    {0xC0, U"└┴┬├─┼╞╟╚╔╩╦╠═╬╧"},
    {0xD0, U"╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀"},
    {0xE0, U"αßΓπΣσµτΦΘΩδ∞φε∩"},
    {0xF0, U"≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0"},
};

// The chart as one table of 256 code points.
std::array<char32_t, 256> chart() {
    std::array<char32_t, 256> table{};
    for (const ChartRow& row : kChart)
        for (std::size_t i = 0; i < row.glyphs.size() && row.first + i < table.size(); ++i)
            table[row.first + i] = row.glyphs[i];
    return table;
}

TEST(Cp437Chart, EveryRowHoldsSixteenCharacters) {
    for (const ChartRow& row : kChart)
        EXPECT_EQ(row.glyphs.size(), 16u) << "row " << byte_name(row.first);
}

TEST(Cp437ToUnicode, EveryByteShowsItsChartCharacter) {
    const auto expected = chart();
    for (int byte = 0; byte < 256; ++byte) {
        const char32_t got = cp437_to_unicode(static_cast<std::uint8_t>(byte));
        EXPECT_EQ(code_point(got), code_point(expected[byte])) << "byte " << byte_name(byte);
    }
}

// Every printable byte comes back from its own character: the space gives 32
// (not 0, which also shows blank), ⌂ gives 127 and the no-break space 255.
TEST(UnicodeToCp437, EveryPrintableByteComesBackFromItsCharacter) {
    const auto expected = chart();
    for (int byte = 32; byte < 256; ++byte) {
        const auto got = unicode_to_cp437(expected[byte]);
        EXPECT_EQ(shown(got), byte_name(byte)) << code_point(expected[byte]) << " for byte " << byte_name(byte);
    }
}

// Typed text never produces control codes 1..31: their glyphs give nothing,
// and so do the control characters themselves and DEL.
TEST(UnicodeToCp437, ControlCodeGlyphsAndControlCharactersGiveNothing) {
    const auto expected = chart();
    for (int byte = 1; byte < 32; ++byte) {
        EXPECT_EQ(shown(unicode_to_cp437(expected[byte])), "nothing")
            << "glyph " << code_point(expected[byte]) << " of byte " << byte_name(byte);
        EXPECT_EQ(shown(unicode_to_cp437(static_cast<char32_t>(byte))), "nothing")
            << "control character " << code_point(static_cast<char32_t>(byte));
    }
    EXPECT_EQ(shown(unicode_to_cp437(U'\x7F')), "nothing") << "DEL";
    EXPECT_EQ(shown(unicode_to_cp437(U'\0')), "nothing") << "NUL";
}

TEST(UnicodeToCp437, CharactersTheCodePageLacksGiveNothing) {
    struct Case {
        const char* what;
        char32_t ch;
    };
    const Case cases[] = {
        {"euro sign", U'\u20AC'},
        {"CJK ideograph", U'\u4E00'},
        {"C1 control", U'\u0080'},
        {"currency sign of Latin-1", U'\u00A4'},
        {"Greek beta (the chart has sharp s at 0xE1)", U'\u03B2'},
        {"ohm sign (the chart has Greek omega at 0xEA)", U'\u2126'},
        {"replacement character", U'\uFFFD'},
        {"emoji beyond the basic plane", U'\U0001F600'},
        {"beyond Unicode", static_cast<char32_t>(0x110000)},
        {"all bits set", static_cast<char32_t>(0xFFFFFFFF)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(shown(unicode_to_cp437(c.ch)), "nothing") << c.what << " " << code_point(c.ch);
}

}  // namespace
}  // namespace kelm::platform
