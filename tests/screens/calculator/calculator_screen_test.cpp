// SPDX-License-Identifier: MIT
// The Calculator screen: the tape window and its scrolling, the entry row,
// the keys that leave, CALC.MRT after the run, and the tape printout.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/harness.h"

namespace kelm::test {
namespace {

// The colour is asked of the settings, not written as a number, so the attribute checks follow a
// change to the module colours.
constexpr std::uint8_t kCalculatorColour = console::readable_settings().module_colour(console::Module::kCalculator);
constexpr int kCol = 66;  // the window at 80 columns: columns 66-79, rows 16-22
constexpr int kTop = 16;

// A harness at the Calculator screen, with an optional CALC.MRT.
struct CalculatorScreen {
    // The configuration and the tape file are written before the start, because the tests expect
    // the run to show what they hold. has_file tells a missing CALC.MRT from an empty one, which
    // tape_file alone could not. F4 opens the Calculator from the menu.
    explicit CalculatorScreen(const std::string& tape_file = {}, bool has_file = false, int columns = 80) {
        s.write_readable_config(columns);
        if (has_file) s.write_file("CALC.MRT", tape_file);
        s.start_at_menu();
        s.press(key::kF4);
    }
    // Window row r, all 14 columns.
    std::string row(int r) { return s.text(window_col(), kTop + r, 14); }
    // Rows 0 to 4 hold the tape, oldest line on top. Row 5 is the entry row and row 6 the caption,
    // so both are checked apart from these.
    std::vector<std::string> tape_rows() {
        std::vector<std::string> rows;
        for (int r = 0; r < 5; ++r) rows.push_back(row(r));
        return rows;
    }
    // Both places are the last 14 columns: 80 - 14 = 66 and 40 - 14 = 26. Checks that use kCol
    // directly hold at 80 columns alone.
    int window_col() { return s.screen().columns() == 40 ? 26 : kCol; }
    Harness s;
};

const std::string kBlank(14, ' ');
// Fourteen characters with the closing blank, since row() returns the full window width. Printed
// lines are 13 wide and lack that blank.
const std::string kEnd = "  *** END *** ";

TEST(CalculatorScreen, EmptyTapeShowsTheEndLineCaptionAndLegend) {
    CalculatorScreen c;
    EXPECT_EQ(c.tape_rows(), (std::vector<std::string>{kBlank, kBlank, kBlank, kBlank, kEnd})) << c.s.dump();
    EXPECT_EQ(c.row(5), kBlank);
    EXPECT_EQ(c.row(6), " *CALCULATOR* ");
    EXPECT_EQ(c.s.attr(kCol, kTop + 6), kCalculatorColour);
    EXPECT_EQ(c.s.text(40, 24, 39), "Enter numbers or +,-,/,=,ESC  F8-List  ");
    EXPECT_TRUE(c.s.platform().num_lock());
    // Num Lock belongs to the open screen: moving to another module turns it off again.
    c.s.press(key::kF1);
    EXPECT_FALSE(c.s.platform().num_lock());
}

TEST(CalculatorScreen, StoredTapeFillsTheWindowFromRowFour) {
    // The tape is stored newest line first and without the leading blanks, so the file's first
    // line, 8.00, lands on row 4. The length 26 is needed because of the embedded zero bytes, and
    // it counts the literal's own terminator.
    CalculatorScreen c(std::string("8.00 \0 ------------\0" "3=\0\x1a\0", 26), true);
    EXPECT_EQ(c.tape_rows(), (std::vector<std::string>{kBlank, kEnd, "           3= ", " ------------ ",
                                                       "        8.00  "}))
        << c.s.dump();
}

TEST(CalculatorScreen, LinesGoThroughTheEntryRowAndScrollUp) {
    CalculatorScreen c;
    c.s.type("12.5");
    EXPECT_EQ(c.row(5), "        12.5  ");
    c.s.type("+");
    EXPECT_EQ(c.row(4), "        12.5+ ");
    EXPECT_EQ(c.row(3), kEnd);
    EXPECT_EQ(c.row(5), kBlank);
    EXPECT_EQ(c.s.attr(kCol, kTop + 5), kCalculatorColour);  // the freed row takes the module colour
    // The equals sign adds three tape lines: the entry, a rule and the total 12.5 + 3 = 15.50. The
    // end line therefore climbs from row 3 to row 0.
    c.s.type("3=");
    const std::vector<std::string> after = {kEnd, "        12.5+ ", "           3= ", " ------------ ",
                                            "       15.50  "};
    EXPECT_EQ(c.tape_rows(), after) << c.s.dump();
    EXPECT_EQ(c.s.text(65, 18, 1), "\xba");  // the frame beside the window is untouched
    EXPECT_EQ(c.row(6), " *CALCULATOR* ");

    c.s.type("1+2+3+");  // the end line scrolls out of the window
    EXPECT_EQ(c.row(0), " ------------ ") << c.s.dump();
    EXPECT_EQ(c.row(4), "           3+ ");

    c.s.press({key::kF1, key::kF4});  // drawn afresh, the window looks the same
    EXPECT_EQ(c.row(0), " ------------ ");
    EXPECT_EQ(c.row(4), "           3+ ");
    // The accumulator counts in thousandths, so 6000 is 1 + 2 + 3. The 15.50 is not in it: the
    // equals sign started a new sum.
    EXPECT_EQ(c.s.organiser().adding_machine().accumulator(), 6000);
}

TEST(CalculatorScreen, EntryEditing) {
    CalculatorScreen c;
    c.s.press(key::kBackspace);  // on an empty entry: nothing
    EXPECT_EQ(c.row(5), kBlank);
    c.s.type("12345678901");  // the eleventh character is ignored
    EXPECT_EQ(c.row(5), "  1234567890  ");
    // Backspace takes off the 0. F4, the screen's own key, and Left leave the entry as it is.
    c.s.press({key::kBackspace, key::kF4, key::kLeft});
    EXPECT_EQ(c.row(5), "   123456789  ");
    c.s.type("xC");
    EXPECT_EQ(c.row(4), " ** CLEAR **  ") << c.s.dump();  // shown from column 0 as it went on
    EXPECT_EQ(c.row(5), kBlank);
}

TEST(CalculatorScreen, LeavingDropsTheHalfTypedEntry) {
    CalculatorScreen c;
    c.s.type("5+123");
    c.s.press({key::kF1, key::kF4});
    EXPECT_EQ(c.row(5), kBlank);
    EXPECT_EQ(c.row(4), "           5+ ");
    // Had the digits survived the move to the other module, the entry would now read 1231 and the
    // total 1236.00 instead of 6.00.
    c.s.type("1=");  // the 123 never reached the accumulator
    EXPECT_EQ(c.row(4), "        6.00  ") << c.s.dump();
}

TEST(CalculatorScreen, EnterMarkShowsAsAnArrowAndPrintsAsABlank) {
    CalculatorScreen c;
    c.s.type("5\r");
    // Enter closes the line with byte 0x11, which the screen draws as an arrow. The printout below
    // must not contain that byte.
    EXPECT_EQ(c.row(4), "           5\x11 ") << c.s.dump();
    c.s.press(key::kF8);
    c.s.type("y");
    EXPECT_EQ(c.s.printed(), "  *** END ***\r\n           5 \r\n");
}

TEST(CalculatorScreen, PrintoutListsTheTapeFromItsEnd) {
    CalculatorScreen c;
    // The question takes over the entry row. In the legend line below, 30 blanks cover the slots
    // of F1 to F3, and 30 + 8 + 32 = 70 puts F8's text at column 70.
    c.s.press(key::kF8);
    EXPECT_EQ(c.row(5), "Print? >>     ");
    // Only the module's slot and F8's, which stands under F8 of the first line.
    EXPECT_EQ(c.s.text(0, 24, 80), std::string(30, ' ') + "F4-CALC " + std::string(32, ' ') + "F8-List   ");
    c.s.type("n");
    EXPECT_EQ(c.s.printed(), "");
    EXPECT_EQ(c.row(4), kEnd);  // drawn afresh
    EXPECT_EQ(c.s.text(0, 24, 9), "F1-TIME  ");

    c.s.press(key::kF8);
    c.s.type("Y");
    EXPECT_EQ(c.s.printed(), "  *** END ***\r\n");

    c.s.type("5+3=");
    c.s.press(key::kF8);
    c.s.type("y");
    // printed() gathers the output of the whole run, so the end line of the first printout stands
    // before the second one.
    EXPECT_EQ(c.s.printed(), "  *** END ***\r\n"
                             "  *** END ***\r\n           5+\r\n           3=\r\n ------------\r\n        8.00 \r\n");

    // Remembering the length lets the next check look at the third printout alone. After T the
    // tape starts again from its end line, and the sum 5+3 is no longer listed.
    const std::size_t before = c.s.printed().size();
    c.s.type("T");
    c.s.press(key::kF8);
    c.s.type("y");
    EXPECT_EQ(c.s.printed().substr(before), "  *** END ***\r\n   ** TEAR **\r\n  ** CLEAR **\r\n");
}

TEST(CalculatorScreen, TapeIsSavedAtExit) {
    CalculatorScreen c;
    c.s.type("5+3=");
    c.s.quit();
    // The literal is split after a zero byte where a digit follows, as \0 and 3 written together
    // would be read as one octal escape. The order is newest first, with 0x1a as the end mark.
    constexpr char kLines[] = "8.00 \0 ------------\0" "3=\0" "5+\0\x1a";
    const std::string expected(kLines, sizeof kLines - 1);
    const std::vector<std::uint8_t> file = c.s.read_file("CALC.MRT");
    // The file has one byte after the end mark, which is counted here but not compared. The
    // assertion has to come first, because end() - 1 needs a file that is not empty.
    ASSERT_EQ(file.size(), expected.size() + 1);
    EXPECT_EQ(std::string(file.begin(), file.end() - 1), expected);
}

TEST(CalculatorScreen, DamagedTapeFileIsCutAndShownInsideTheWindow) {
    // The first line has 20 letters, of which the window shows 13, and the second holds a line
    // feed, which shows as a blank. The filler makes the file far longer than the 978 bytes
    // allowed after saving.
    std::string damaged = std::string("ABCDEFGHIJKLMNOPQRST\0" "x\ny\0", 25);
    while (damaged.size() < 1500) damaged += std::string("77+\0", 4);  // and no end mark
    CalculatorScreen c(damaged, true);
    EXPECT_EQ(c.row(4), "ABCDEFGHIJKLM ") << c.s.dump();
    EXPECT_EQ(c.row(3), "          x y ");
    EXPECT_EQ(c.row(6), " *CALCULATOR* ");
    c.s.quit();
    const std::vector<std::uint8_t> file = c.s.read_file("CALC.MRT");
    ASSERT_GE(file.size(), 2u);
    EXPECT_LE(file.size(), 978u);
    // 26 is the end mark 0x1a: the file read had none, and the saved one has it in the last place
    // but one.
    EXPECT_EQ(file[file.size() - 2], 26);
}

TEST(CalculatorScreen, FortyColumnWindowOnPageOne) {
    CalculatorScreen c({}, false, 40);
    EXPECT_EQ(c.s.screen().shown_page(), 1);
    EXPECT_EQ(c.row(4), kEnd) << c.s.dump();
    // Division by zero must still end in a printable total and leave the screen running.
    c.s.type("2/0=");
    EXPECT_EQ(c.row(4), "       -0.00  ") << c.s.dump();
    EXPECT_EQ(c.s.text(25, 20, 1), "\xba");
}

}  // namespace
}  // namespace kelm::test
