// SPDX-License-Identifier: MIT
// The organiser in a real terminal emulator: start-up, the function menu,
// the module windows, box characters, colours, and a clean terminal at the end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/records.h"
#include "terminal/pty_harness.h"

namespace kelm::test {
namespace {

// Palette indexes as the emulator reports them (ANSI order: red 1, blue 4).
constexpr int kBlack = 0, kRed = 1, kGreen = 2, kBlue = 4, kMagenta = 5, kLightGrey = 7, kYellow = 11, kWhite = 15;

TEST(TerminalStart, StartsAsksTheDateAndShowsTheMenu) {
    PtyHarness t;
    ASSERT_TRUE(t.start());
    ASSERT_TRUE(t.wait_for_text("Press RETURN.")) << t.dump();
    EXPECT_TRUE(t.alt_screen());
    t.send("\r");
    ASSERT_TRUE(t.wait_for_text("Enter Today's Date MM/DD/YY >> ")) << t.dump();
    t.type("3/15/85");
    EXPECT_NE(t.dump().find(">> 3/15/85"), std::string::npos) << t.dump();
    t.send("\r");
    ASSERT_TRUE(t.wait_for_text("Press I for introduction, or RETURN.")) << t.dump();
    t.send("\r");
    ASSERT_TRUE(t.wait_for_text("Select Function 1 thru 4 >> ")) << t.dump();
    t.wait_quiet();
    EXPECT_EQ(t.text(0, 24, 54), "F1-TIME   F2-NOTES  F3-ROLDK  F4-CALC   ESC-Leave Kelm") << t.dump();
    EXPECT_EQ(t.text(0, 21, 28), "Select Function 1 thru 4 >> ");
    // The month grid of the viewed month was drawn into the appointment window.
    EXPECT_NE(t.dump().find("1985"), std::string::npos) << t.dump();
    t.send("\033");
    EXPECT_EQ(t.wait_exit(), 0);
}

// Every cell of the screen, its character and its background, for comparing two screens.
std::string screen_image(const PtyHarness& t) {
    std::string image;
    for (int row = 0; row < 25; ++row) {
        image += t.row(row) + "|";
        for (int col = 0; col < 80; ++col) image += static_cast<char>('0' + t.cell(col, row).bg + 2);
        image += "\n";
    }
    return image;
}

// A notice of a cut file before the first prompt: RETURN takes it away and the
// start-up screen stands whole again, as in a start without it, with one
// "Press RETURN."; nothing of the notice follows the date prompt up.
TEST(TerminalStart, AStartUpNoticeIsGoneOnceAnswered) {
    PtyHarness plain;
    ASSERT_TRUE(plain.start() && plain.wait_for_text("Press RETURN.") && plain.wait_quiet()) << plain.dump();
    const std::string start_up_screen = screen_image(plain);

    PtyHarness t;
    t.write_file("PERPETS.MRT", std::string(2185, '\0'));
    ASSERT_TRUE(t.start());
    ASSERT_TRUE(t.wait_for_text("PERPETS.MRT was cut:")) << t.dump();
    t.wait_quiet();
    EXPECT_EQ(t.text(0, 24, 13), "Press RETURN.") << t.dump();
    t.send("\r");
    ASSERT_TRUE(t.wait_quiet());
    EXPECT_EQ(screen_image(t), start_up_screen) << t.dump();
    t.send("\r");
    ASSERT_TRUE(t.wait_for_text("Enter Today's Date MM/DD/YY >> ")) << t.dump();
    t.type("3/15/85\r");
    ASSERT_TRUE(t.wait_for_text("Press I for introduction, or RETURN.")) << t.dump();
    t.wait_quiet();
    EXPECT_EQ(t.dump().find("was cut"), std::string::npos) << t.dump();
    EXPECT_EQ(t.dump().find("RETURN.Press"), std::string::npos) << t.dump();
    t.send("\r");
    EXPECT_TRUE(t.wait_for_text("Select Function 1 thru 4 >> ")) << t.dump();
    t.send("\033");
    EXPECT_EQ(t.wait_exit(), 0);
    EXPECT_EQ(t.read_file("PERPETS.MRT~")->size(), 2185u) << "the whole file is kept aside";
}

// Today holds 60 items, ten more than its list: one message with the count at
// start-up, and one key reaches the function menu. The items have no time, so
// that no alarm rings at the menu whatever the hour of the run.
TEST(TerminalStart, ADayTooFullForItsListIsToldOfOnce) {
    PtyHarness t;
    const std::vector<std::uint8_t> month =
        file_image(std::vector<Record>(60, item(calendar::pack_date(1985, 3, 15), 0, "same")));
    t.write_file("MAR85.MON", std::string(month.begin(), month.end()));
    ASSERT_TRUE(t.start() && t.wait_for_text("Press RETURN.")) << t.dump();
    t.send("\r");
    ASSERT_TRUE(t.answer("MM/DD/YY >> ", "3/15/85\r")) << t.dump();
    ASSERT_TRUE(t.answer("Press I for introduction, or RETURN.", "\r")) << t.dump();
    ASSERT_TRUE(t.wait_for_text("10 items are not shown.")) << t.dump();
    EXPECT_EQ(t.text(0, 18, 21), "Too many daily appts.") << t.dump();
    t.send("\r");
    ASSERT_TRUE(t.wait_for_text("Select Function 1 thru 4 >> ")) << t.dump();
    t.wait_quiet();
    EXPECT_EQ(t.dump().find("Too many daily appts."), std::string::npos) << t.dump();
    t.send("\033");
    EXPECT_EQ(t.wait_exit(), 0);
    EXPECT_EQ(t.read_file("MAR85.MON")->size(), month.size()) << "every item is kept";
}

TEST(TerminalStart, FrameIsDrawnWithUnicodeBoxCharacters) {
    PtyHarness t;
    ASSERT_TRUE(t.start_at_menu()) << t.dump();
    EXPECT_EQ(t.text(39, 0, 1), "║");
    EXPECT_EQ(t.text(39, 15, 1), "╠");
    std::string rule;
    for (int col = 40; col < 80; ++col) rule += col == 65 ? "╦" : "═";
    EXPECT_EQ(t.text(40, 15, 40), rule) << t.dump();
    EXPECT_EQ(t.text(65, 20, 1), "║");
    EXPECT_EQ(t.text(39, 23, 1), "╩");
    EXPECT_EQ(t.text(65, 23, 1), "╩");
    EXPECT_EQ(t.text(10, 23, 1), "═");
}

// The readable configuration: frame 70h (black on light grey), highlight 0Eh,
// module colours 1Fh, 2Fh, 5Fh, 4Fh (white on blue, green, magenta, red).
TEST(TerminalStart, ModuleColoursAndDimmingShowAsColours) {
    PtyHarness t;
    ASSERT_TRUE(t.start_at_menu()) << t.dump();
    const TermCell frame = t.cell(39, 5);
    EXPECT_EQ(frame.fg, kBlack);
    EXPECT_EQ(frame.bg, kLightGrey);
    // At the menu the Note Pad's window is dimmed: black on its green background.
    const TermCell notes = t.cell(50, 5);
    EXPECT_EQ(notes.bg, kGreen);
    EXPECT_EQ(notes.fg, kBlack);
    EXPECT_EQ(t.cell(50, 18).bg, kMagenta);
    EXPECT_EQ(t.cell(70, 18).bg, kRed);
    // The menu prompt is written in the appointment window's colour.
    const TermCell prompt = t.cell(0, 21);
    EXPECT_EQ(prompt.bg, kBlue);
    EXPECT_EQ(prompt.fg, kWhite);
    EXPECT_FALSE(prompt.blink);
}

struct ModuleKey {
    const char* key;
    int legend_col;   // the module's highlighted legend slot on row 24
    int window_col;   // a cell of the module's window
    int window_row;
    int colour;       // the module's background
};

TEST(TerminalStart, FunctionKeysEnterEachModuleAndEscReturnsToTheMenu) {
    PtyHarness t;
    ASSERT_TRUE(t.start_at_menu()) << t.dump();
    const ModuleKey modules[] = {
        {"kf1", 0, 5, 5, kBlue}, {"kf2", 10, 50, 5, kGreen}, {"kf3", 20, 50, 18, kMagenta}, {"kf4", 30, 70, 18, kRed},
    };
    for (const ModuleKey& m : modules) {
        SCOPED_TRACE(m.key);
        t.press(m.key);
        // The module's own legend slot is highlighted: yellow on black.
        EXPECT_EQ(t.cell(m.legend_col, 24).fg, kYellow) << t.dump();
        EXPECT_EQ(t.cell(m.legend_col, 24).bg, kBlack);
        EXPECT_EQ(t.cell(m.window_col, m.window_row).bg, m.colour);
        EXPECT_EQ(t.row(21).find("Select Function"), std::string::npos) << t.dump();
        t.send("\033");
        ASSERT_TRUE(t.wait_for_text("Select Function 1 thru 4 >> ")) << t.dump();
        t.wait_quiet();
    }
    t.send("\033");
    EXPECT_EQ(t.wait_exit(), 0);
}

}  // namespace
}  // namespace kelm::test
