// SPDX-License-Identifier: MIT
// The modules driven through the terminal as a user drives them: keys from the
// main keyboard and the keypad, function keys of each terminal type, and the
// printer file.
#include <gtest/gtest.h>

#include "terminal/pty_harness.h"

namespace kelm::test {
namespace {

class TerminalCalculator : public ::testing::TestWithParam<const char*> {};

TEST_P(TerminalCalculator, AddsFromBothKeypadsAndPrintsTheTape) {
    PtyHarness::Options o;
    o.term = GetParam();
    PtyHarness t(o);
    ASSERT_TRUE(t.start_at_menu()) << t.dump();
    t.press("kf4");
    ASSERT_TRUE(t.wait_for_text("*CALCULATOR*")) << t.dump();
    t.type("\033Oq\033Or\033Ok");  // 1 2 + on the keypad in application mode
    t.type("30+12=");
    ASSERT_TRUE(t.wait_for_text("54.00")) << t.dump();
    t.send_key("kf8");
    ASSERT_TRUE(t.wait_for_text("Print? >> ")) << t.dump();
    t.type("y");
    const auto printed = t.read_file("PRINTER.TXT");
    ASSERT_TRUE(printed);
    const std::string paper(printed->begin(), printed->end());
    EXPECT_NE(paper.find("          12+\r\n          30+\r\n          12=\r\n"), std::string::npos) << paper;
    EXPECT_NE(paper.find("54.00"), std::string::npos) << paper;
    t.send("\033");
    ASSERT_TRUE(t.wait_for_text("Select Function 1 thru 4 >> ")) << t.dump();
    t.wait_quiet();
    t.send("\033");
    ASSERT_EQ(t.wait_exit(), 0);
    EXPECT_GT(t.read_file("CALC.MRT")->size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Terminals, TerminalCalculator, ::testing::Values("xterm-256color", "linux"),
                         [](const auto& info) { return test_name_of_term(info.param); });

// Screen bytes are shown as their code page 437 characters, the control codes'
// glyphs too; typed UTF-8 characters that code page 437 has arrive as its bytes.
TEST(TerminalCharacters, CodePage437BothWays) {
    PtyHarness t;
    // A tape line of control codes and accented letters, shown as the tape's newest line.
    t.write_file("CALC.MRT", std::string("\x01\x03\x10\x7F\x82\xE1\xFB\0\x1A", 9));
    ASSERT_TRUE(t.start_at_menu()) << t.dump();
    EXPECT_NE(t.dump().find("☺♥►⌂éß√"), std::string::npos) << t.dump();
    t.press("kf2");
    t.type("ü€Ω⌂");  // € is not in code page 437 and is ignored
    t.send("\033");
    ASSERT_TRUE(t.wait_for_text("Select Function 1 thru 4 >> ")) << t.dump();
    t.wait_quiet();
    t.send("\033");
    ASSERT_EQ(t.wait_exit(), 0);
    const auto notes = t.read_file("NOTES.NP");
    ASSERT_TRUE(notes);
    EXPECT_NE(std::string(notes->begin(), notes->end()).find("\x81\xEA\x7F"), std::string::npos);
}

}  // namespace
}  // namespace kelm::test
