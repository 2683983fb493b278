// SPDX-License-Identifier: MIT
// How the screen model is shown: the size notice on a small terminal, the
// 40-column layout, and colours on terminals of sixteen and of eight colours.
#include <gtest/gtest.h>

#include <ostream>

#include "terminal/pty_harness.h"
#include "terminal/steps.h"

namespace kelm::test {
namespace {

TEST(TerminalSize, SmallTerminalShowsANoticeAndTheScreenComesBackWhenItGrows) {
    PtyHarness t;
    ASSERT_TRUE(t.start_at_menu()) << t.dump();
    for (auto [rows, cols] : {std::pair{25, 79}, std::pair{24, 80}, std::pair{12, 30}}) {
        SCOPED_TRACE(testing::Message() << cols << " x " << rows);
        t.scribble("\033[H\033[2J");  // some terminals clear what a resize cuts off
        t.resize(rows, cols);
        ASSERT_TRUE(t.wait_for_text("80 x 25")) << t.dump();
        t.wait_quiet();
        EXPECT_EQ(t.dump().find("Select Function"), std::string::npos) << t.dump();
    }
    // Keys typed meanwhile are not lost: F3 enters the Rolodisk.
    t.send_key("kf3");
    t.wait_quiet();
    t.scribble("\033[H\033[2J");
    t.resize(25, 80);
    ASSERT_TRUE(t.wait_for_text("F1-TIME   F2-NOTES  F3-ROLDK")) << t.dump();
    t.wait_quiet();
    EXPECT_EQ(t.dump().find("80 x 25"), std::string::npos) << t.dump();
    EXPECT_EQ(t.text(39, 15, 1), "╠") << t.dump();
    EXPECT_EQ(t.cell(20, 24).fg, 11);  // the Rolodisk's legend slot highlighted
    EXPECT_EQ(t.cell(50, 18).bg, 5);   // in its magenta window
    // A larger terminal shows the layout in its top left corner.
    t.resize(30, 100);
    t.wait_quiet();
    EXPECT_EQ(t.text(39, 15, 1), "╠") << t.dump();
    EXPECT_EQ(t.text(0, 24, 7), "F1-TIME");
}

TEST(TerminalSize, FortyColumnLayoutNeedsOnlyFortyColumns) {
    PtyHarness::Options o;
    o.cols = 40;
    o.config = readable_config(40);
    PtyHarness t(o);
    ASSERT_TRUE(t.start_at_menu()) << t.dump();
    EXPECT_EQ(t.text(0, 23, 40), "F1-TIME   F2-NOTES  F3-ROLDK  F4-CALC   ") << t.dump();
    EXPECT_EQ(t.text(0, 24, 14), "ESC-Leave Kelm");
    // Page 1 holds the other three windows under a frame.
    t.press("kf2");
    EXPECT_EQ(t.text(0, 15, 1), "═") << t.dump();
    EXPECT_EQ(t.text(25, 15, 1), "╦");
    EXPECT_EQ(t.cell(5, 5).bg, 2);  // the Note Pad's green window
}

// With no language set (the plain C locale) the lines still show as lines.
TEST(TerminalCharset, PlainCLocaleStillShowsBoxCharacters) {
    PtyHarness::Options o;
    o.env = {"LANG=C"};
    PtyHarness t(o);
    ASSERT_TRUE(t.start_at_menu()) << t.dump();
    EXPECT_EQ(t.text(39, 15, 1), "╠") << t.dump();
    EXPECT_EQ(t.text(65, 23, 1), "╩");
}

// Under an ISO-8859-1 locale the terminal is spoken to in Latin-1: the
// frame's lines come through its line-drawing set (single lines, which is
// what xterm's has), other characters as their Latin-1 byte or a stand-in,
// and an é typed as its Latin-1 byte is kept as code page 437's.
TEST(TerminalCharset, Latin1LocaleDrawsLinesThroughTheLineDrawingSet) {
    const std::string locales = latin1_locale_folder();
    ASSERT_FALSE(locales.empty()) << "localedef could not make en_US.ISO-8859-1";
    PtyHarness::Options o;
    o.env = {"LANG=en_US.ISO-8859-1", "LOCPATH=" + locales};
    o.utf8 = false;
    PtyHarness t(o);
    t.write_file("CALC.MRT", std::string("\x82\x01\xE1!\0\x1A", 6));  // a tape line: é ☺ ß !
    ASSERT_TRUE(t.start_at_menu()) << t.dump();
    EXPECT_EQ(t.text(39, 15, 1), "├") << t.dump();  // ╠
    EXPECT_EQ(t.text(65, 23, 1), "┴");             // ╩
    EXPECT_EQ(t.text(40, 15, 3), "───");            // ═
    EXPECT_EQ(t.output().find("\xE2\x95"), std::string::npos) << "UTF-8 box characters were sent";
    EXPECT_NE(t.output().find("\xE9?\xDF!"), std::string::npos) << "the tape line in Latin-1";
    t.press("kf2");
    t.type("caf\xE9");
    ASSERT_TRUE(back_to_menu(t));
    t.send("\033");
    ASSERT_EQ(t.wait_exit(), 0);
    const auto notes = t.read_file("NOTES.NP");
    ASSERT_TRUE(notes);
    EXPECT_NE(std::string(notes->begin(), notes->end()).find("caf\x82"), std::string::npos);
}

struct ColourCase {
    const char* term;
    int fg;  // expected palette index
    int bg;
    bool bold;
};

void PrintTo(const ColourCase& c, std::ostream* out) {
    *out << c.term << ": colours " << c.fg << " on " << c.bg << (c.bold ? ", bold" : ", not bold");
}

class TerminalColours : public ::testing::TestWithParam<ColourCase> {};

// The appointment window's colour 9Eh (bright yellow on bright blue) shows
// bright on a sixteen-colour terminal, without blinking; the Linux console of
// eight colours shows the foreground bold and the background dark.
TEST_P(TerminalColours, BrightColoursWithoutBlinking) {
    const ColourCase& c = GetParam();
    PtyHarness::Options o;
    o.term = c.term;
    o.config = readable_config(80);
    (*o.config)[16] = 0x9E;  // module colour 1
    PtyHarness t(o);
    ASSERT_TRUE(t.start_at_menu()) << t.dump();
    const TermCell prompt = t.cell(0, 21);  // "Select Function" in module colour 1
    ASSERT_EQ(t.text(0, 21, 6), "Select") << t.dump();
    EXPECT_EQ(prompt.fg, c.fg);
    EXPECT_EQ(prompt.bg, c.bg);
    EXPECT_EQ(prompt.bold, c.bold);
    EXPECT_FALSE(prompt.blink);
    // Black on the frame's light grey: no bold where the foreground is dark.
    const TermCell frame = t.cell(39, 3);
    EXPECT_EQ(frame.fg, 0);
    EXPECT_EQ(frame.bg, 7);
    EXPECT_FALSE(frame.bold);
}

INSTANTIATE_TEST_SUITE_P(Terminals, TerminalColours,
                         ::testing::Values(ColourCase{"xterm-256color", 11, 12, false},
                                           ColourCase{"screen-256color", 11, 12, false},
                                           ColourCase{"tmux-256color", 11, 12, false},
                                           ColourCase{"rxvt-unicode-256color", 11, 12, false},
                                           ColourCase{"linux", 3, 4, true}),
                         [](const auto& info) { return test_name_of_term(info.param.term); });

// A terminal without colours shows coloured backgrounds in reverse video, so
// the windows, the frame and the highlighted legend slot still stand apart.
TEST(TerminalColoursMonochrome, BackgroundsShowInReverse) {
    PtyHarness::Options o;
    o.term = "vt100";
    PtyHarness t(o);
    ASSERT_TRUE(t.start_at_menu()) << t.dump();
    t.press("kf3");
    EXPECT_TRUE(t.cell(39, 5).reverse) << t.dump();  // frame, 70h
    EXPECT_TRUE(t.cell(50, 18).reverse);              // Rolodisk window, 5Fh
    EXPECT_FALSE(t.cell(20, 24).reverse);             // its legend slot, 0Eh
    EXPECT_TRUE(t.cell(0, 24).reverse);               // the other slots
}

}  // namespace
}  // namespace kelm::test
