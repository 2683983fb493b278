// SPDX-License-Identifier: MIT
// The terminal's character set: in an 8-bit locale each screen byte goes out
// as the set's own character, else through the terminal's line-drawing set,
// else as an ASCII stand-in; typed bytes of the set come back as code page 437.
#include "platform/terminal/charset.h"

#include <gtest/gtest.h>

#include <string>

namespace kelm::platform {
namespace {

// ISO-8859-1: the first 256 code points, one byte each.
CharacterSet latin1(std::string_view acsc, bool selects = true) {
    return CharacterSet::eight_bit(
        [](char32_t ch) -> std::optional<std::uint8_t> {
            if (ch < 0x100) return static_cast<std::uint8_t>(ch);
            return std::nullopt;
        },
        [](std::uint8_t byte) -> std::optional<char32_t> { return byte; }, acsc, selects);
}

// xterm's line-drawing set: no blocks, no double lines.
constexpr std::string_view kXtermAcsc = "``aaffggiijjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~";

TEST(CharacterSet, EachScreenByteTakesTheBestWayTheTerminalHas) {
    struct Case {
        const char* what;
        std::string_view acsc;
        std::uint8_t cp437;
        std::string bytes;
        bool line_drawing;
    };
    const Case cases[] = {
        {"ASCII as it is", kXtermAcsc, 'A', "A", false},
        {"blank for the NUL cell", kXtermAcsc, 0x00, " ", false},
        {"an accented letter as its Latin-1 byte", kXtermAcsc, 0x82, "\xE9", false},
        {"the set's own character before line drawing", kXtermAcsc, 0xF1, "\xB1", false},
        {"a double line as the single one", kXtermAcsc, 0xCD, "q", true},
        {"a double corner as the single one", kXtermAcsc, 0xC9, "l", true},
        {"a mixed tee", kXtermAcsc, 0xC7, "t", true},
        {"pi through line drawing", kXtermAcsc, 0xE3, "{", true},
        {"a block the terminal lacks", kXtermAcsc, 0xDB, "#", false},
        {"a glyph of a control code", kXtermAcsc, 0x01, "?", false},
        {"double lines where the terminal has them", "RRYYqqxx", 0xCD, "R", true},
        {"the terminal's own character for a line", "qRxY", 0xC4, "R", true},
        {"no line drawing: a stand-in", "", 0xCD, "=", false},
        {"no line drawing: a vertical", "", 0xBA, "|", false},
        {"no line drawing: a corner", "", 0xBB, "+", false},
    };
    for (const Case& c : cases) {
        const CharacterSet set = latin1(c.acsc);
        const Glyph& g = set.glyph(c.cp437);
        EXPECT_EQ(g.bytes, c.bytes) << c.what;
        EXPECT_EQ(g.line_drawing, c.line_drawing) << c.what;
    }
    // A terminal whose line-drawing characters need no selecting gets them as they are.
    const Glyph plain = latin1(kXtermAcsc, false).glyph(0xCD);
    EXPECT_EQ(plain.bytes, "q");
    EXPECT_FALSE(plain.line_drawing);
    EXPECT_FALSE(latin1(kXtermAcsc, false).uses_line_drawing());
    EXPECT_TRUE(latin1(kXtermAcsc).uses_line_drawing());
}

TEST(CharacterSet, TypedBytesArriveAsCodePage437) {
    const CharacterSet set = latin1(kXtermAcsc);
    EXPECT_EQ(set.typed(0xE9), 0x82);  // é
    EXPECT_EQ(set.typed(0xC9), 0x90);  // É
    EXPECT_EQ(set.typed(0xDF), 0xE1);  // ß
    EXPECT_EQ(set.typed(0xA4), std::nullopt);  // ¤, which code page 437 lacks
    EXPECT_EQ(set.typed(0x85), std::nullopt);  // a control of the upper half
    const CharacterSet utf8;
    EXPECT_TRUE(utf8.is_utf8());
    EXPECT_EQ(utf8.glyph(0xCD).bytes, "═");
}

}  // namespace
}  // namespace kelm::platform
