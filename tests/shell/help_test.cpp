// SPDX-License-Identifier: MIT
// The start-up screen, the paged introduction and help in the Note Pad's window.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "shell/help.h"
#include "support/harness.h"

namespace kelm::test {
namespace {

// Code 0xCD is the horizontal double line in the PC character set (code page 437).
const std::string kTriple = "\xCD\xCD\xCD";
const std::string kDoubleLine40(40, '\xCD');

// Starts, answers the date and asks for the introduction.
void start_into_introduction(Harness& s) {
    // The folder must be filled before this call, as the configuration and INTRO.MRT are looked
    // for during start-up. RETURN leaves the start-up screen, a second RETURN ends the date, and
    // "i" is a complete answer without one.
    s.start();
    s.press(key::kEnter);
    s.type("3/15/85");
    s.press(key::kEnter);
    s.type("i");
}

// Both ends are included and no end mark is added, so callers append 0x1A when the text should
// have one.
std::string numbered_lines(int from, int to) {
    std::string text;
    for (int n = from; n <= to; ++n) text += "Line " + std::to_string(n) + "\r\n";
    return text;
}

// True at 80 columns only. A test that starts with a 40-column configuration cannot use this to
// recognise the menu.
bool at_function_menu(Harness& s) {
    return s.screen().columns() == 80 && s.text(0, 21, 28) == "Select Function 1 thru 4 >> ";
}

// --- start-up screen -------------------------------------------------------------

// The colour every cell of the start-up screen should have, from the layout.
std::uint8_t startup_colour(int col, int row) {
    // All four limits are inclusive, in the order left, right, top, bottom.
    auto in = [&](int left, int right, int top, int bottom) {
        return col >= left && col <= right && row >= top && row <= bottom;
    };
    // This test must come before the panel's, because both areas lie inside the panel. Cell (16,
    // 3) is in both and has to give 0x4F, white on red, not the panel's 0x14, red on blue.
    if (in(16, 21, 3, 3) || in(13, 24, 5, 10)) return 0x4F;  // the edition name and the box
    if (in(6, 31, 2, 10)) return 0x14;                        // the blue panel
    // Yellow on red for the module names. The first name's strip runs to the right edge, the other
    // three stop at column 29, and the odd rows between them keep the background: (10, 16) gives
    // 0x4E, (10, 17) gives 0x4F.
    if (in(10, 39, 14, 14) || (in(10, 29, 16, 20) && row % 2 == 0)) return 0x4E;
    return 0x4F;
}

TEST(StartupScreen, ShowsThePanelAndModuleNamesCellForCell) {
    Harness s;
    s.start();
    ASSERT_EQ(s.screen().columns(), 40);
    std::vector<std::string> expected(25, std::string(40, ' '));
    // Replaces as many characters as it puts in, so a row stays 40 long as long as the text ends
    // within it.
    auto put = [&](int col, int row, const std::string& text) { expected[row].replace(col, text.size(), text); };
    put(8, 5, kTriple);
    put(8, 8, kTriple);
    put(27, 8, kTriple);
    put(27, 5, kTriple);
    put(10, 14, "* Voza Ruvirodedo");
    put(10, 16, "*    Note Pad");
    put(10, 18, "*    Rolodisk");
    put(10, 20, "*   Calculator");
    put(18, 6, "by");
    put(14, 8, "Ostravine");
    put(16, 3, "Pintra");
    put(13, 24, "Press RETURN.");
    for (int row = 0; row < 25; ++row) {
        EXPECT_EQ(s.row(row, 0), expected[row]) << "row " << row << "\n" << s.dump(0);
        for (int col = 0; col < 40; ++col) {
            // ASSERT stops at the first wrong cell; with 1000 cells on each of two pages, EXPECT
            // could bury the cause under repeated messages.
            ASSERT_EQ(s.attr(col, row, 0), startup_colour(col, row)) << "cell (" << col << ", " << row << ")";
            ASSERT_EQ(s.attr(col, row, 1), 0x4F) << "page 1 cell (" << col << ", " << row << ")";
        }
    }
}

// --- introduction ------------------------------------------------------------------

TEST(Introduction, ThirtyLinesShowAsTwoPagesOf24And6) {
    Harness s;
    s.write_readable_config();
    s.write_file("INTRO.MRT", numbered_lines(1, 30) + "\x1A");
    start_into_introduction(s);
    EXPECT_EQ(s.text(0, 0, 6), "Line 1") << s.dump();
    EXPECT_EQ(s.text(0, 23, 7), "Line 24") << s.dump();
    EXPECT_EQ(s.text(0, 24, 32), "       Press RETURN to continue.") << s.dump();
    s.press(key::kEnter);
    EXPECT_EQ(s.text(0, 0, 7), "Line 25") << s.dump();
    EXPECT_EQ(s.text(0, 5, 7), "Line 30") << s.dump();
    EXPECT_EQ(s.text(0, 6, 39), std::string(39, ' ')) << s.dump();
    EXPECT_EQ(s.text(7, 24, 25), "Press RETURN to continue.") << s.dump();
    s.press(key::kEnter);
    EXPECT_TRUE(at_function_menu(s)) << s.dump();
}

TEST(Introduction, EscAtTheFirstPromptEndsIt) {
    Harness s;
    s.write_readable_config();
    s.write_file("INTRO.MRT", numbered_lines(1, 30) + "\x1A");
    start_into_introduction(s);
    s.press(key::kEsc);
    EXPECT_TRUE(at_function_menu(s)) << s.dump();
}

// The pause comes after the 24th line, before the end mark has been met. The text is therefore not
// yet over, and a second page with nothing but the prompt follows.
TEST(Introduction, ExactlyOnePageIsFollowedByAnEmptyPage) {
    Harness s;
    s.write_readable_config();
    s.write_file("INTRO.MRT", numbered_lines(1, 24) + "\x1A");
    start_into_introduction(s);
    EXPECT_EQ(s.text(0, 23, 7), "Line 24") << s.dump();
    EXPECT_EQ(s.text(7, 24, 25), "Press RETURN to continue.") << s.dump();
    s.press(key::kEnter);
    for (int row = 0; row < 24; ++row) EXPECT_EQ(s.text(0, row, 39), std::string(39, ' ')) << s.dump();
    EXPECT_EQ(s.text(7, 24, 25), "Press RETURN to continue.") << s.dump();
    s.press(key::kEnter);
    EXPECT_TRUE(at_function_menu(s)) << s.dump();
}

// No INTRO.MRT is written here. A single RETURN must reach the menu, so the empty page is shown
// once.
TEST(Introduction, MissingFileShowsOneEmptyPage) {
    Harness s;
    s.write_readable_config();
    start_into_introduction(s);
    EXPECT_EQ(s.text(0, 0, 39), std::string(39, ' ')) << s.dump();
    EXPECT_EQ(s.text(7, 24, 25), "Press RETURN to continue.") << s.dump();
    s.press(key::kEnter);
    EXPECT_TRUE(at_function_menu(s)) << s.dump();
}

// A text longer than the borrowed notepad buffer is cut at its size: with lines
// of 10 bytes the buffer holds 2150 whole lines, so the 90th page is the last.
TEST(Introduction, LongerThanTheBufferIsCutAtItsSize) {
    // Each line made below is 10 bytes: "L", seven digits, CR and LF. A capacity that is a
    // multiple of 10 makes the cut fall between two lines, so the last one shown is whole.
    static_assert(shell::Organiser::kNotepadCapacity % 10 == 0);
    const int kept = static_cast<int>(shell::Organiser::kNotepadCapacity / 10);
    std::string text;
    char line[16];
    // The 500 extra lines put 5000 bytes beyond the buffer; if any of them were read, they would
    // show below the last kept line.
    for (int n = 1; n <= kept + 500; ++n) {
        std::snprintf(line, sizeof line, "L%07d\r\n", n);
        text += line;
    }
    Harness s;
    s.write_readable_config();
    s.write_file("INTRO.MRT", text);  // and no end mark
    start_into_introduction(s);
    // 2150 / 24 gives 89 full pages, so 89 RETURNs lead to the last page.
    const int full_pages = kept / 24;
    for (int page = 0; page < full_pages; ++page) s.platform().push_key(key::kEnter);
    s.settle();
    char last[16];
    std::snprintf(last, sizeof last, "L%07d", kept);
    // 2150 % 24 is 14: the last page fills rows 0 to 13 and row 14 is blank. A capacity that made
    // whole pages would leave no last line to look for, and this row would become -1.
    EXPECT_EQ(s.text(0, kept % 24 - 1, 8), last) << s.dump();
    EXPECT_EQ(s.text(0, kept % 24, 39), std::string(39, ' ')) << s.dump();
    s.press(key::kEnter);
    EXPECT_TRUE(at_function_menu(s)) << s.dump();
}

// --- help ------------------------------------------------------------------------------

TEST(HelpFileName, IsBuiltFromTheModuleAndItsResumeState) {
    // Names have the 11-character directory form, eight for the name padded with blanks and three
    // for the extension, without a dot. Module 0 ignores the resume state, so {0, 3} still gives
    // KELM00, while {1, 4} gives KELM14.
    const struct {
        int module, resume;
        const char* name;
    } cases[] = {{0, 0, "KELM00  HLP"}, {0, 3, "KELM00  HLP"}, {1, 1, "KELM11  HLP"}, {1, 4, "KELM14  HLP"},
                 {1, 5, "KELM15  HLP"}, {2, 1, "KELM21  HLP"}, {3, 1, "KELM31  HLP"}, {4, 1, "KELM41  HLP"}};
    for (const auto& c : cases)
        EXPECT_EQ(shell::help_file_name({static_cast<console::Module>(c.module), static_cast<console::SubScreen>(c.resume)}), c.name) << c.module << ", " << c.resume;
}

// Every help file of the test's own, each naming itself, so a wrong choice shows.
void write_help_files(Harness& s) {
    // Only these five files exist in the tests that call this. A screen that asked for KELM14 by
    // mistake would find no file and show the reference to the manual instead of a name.
    for (const char* name : {"KELM00", "KELM11", "KELM21", "KELM31", "KELM41"})
        s.write_file(std::string(name) + ".HLP", std::string("Help of ") + name + "\r\nsecond line\r\n\x1A");
}

struct HelpCase {
    const char* screen;
    // Empty means the function menu itself. Otherwise the first key must be one of F1 to F4,
    // because the test works out the expected module number from it.
    std::vector<int> keys;  // from the function menu to the screen
    const char* file;
    int columns;
    int page_after;  // shown page once help is left
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// HelpCase. Without it, failures would print the parameter as raw bytes.
void PrintTo(const HelpCase& c, std::ostream* out) { *out << c.screen; }

class HelpFromScreen : public ::testing::TestWithParam<HelpCase> {};

// At 80 columns the Note Pad's window is the right half of page 0; at 40 it fills the width of
// page 1. Help borrows that window, so leaving it must restore three things: the page shown
// before, the window's frame and colour, and the current module.
TEST_P(HelpFromScreen, ShowsItsFileInTheNotePadWindowAndReturns) {
    const HelpCase& c = GetParam();
    Harness s;
    s.write_readable_config(c.columns);
    write_help_files(s);
    s.start_at_menu();
    for (int k : c.keys) s.press(k);
    s.press(key::kF10);
    const int left = c.columns == 80 ? 40 : 0;
    const int notepad_page = c.columns == 80 ? 0 : 1;
    EXPECT_EQ(s.screen().shown_page(), c.columns == 80 ? 0 : 1);
    EXPECT_EQ(s.text(left, 0, 14), std::string("Help of ") + c.file) << s.dump();
    EXPECT_EQ(s.text(left, 1, 11), "second line") << s.dump();
    EXPECT_EQ(s.attr(left, 0), 0x2F) << "the Note Pad's colour";
    // The prompt overwrites the first 27 cells of the frame line in row 15, and the remaining 13
    // keep their double line.
    EXPECT_EQ(s.text(left, 15, 40), "Press RETURN to leave help." + kDoubleLine40.substr(27)) << s.dump();
    EXPECT_EQ(s.organiser().console().current_module(), console::Module::kNotePad);
    s.press(key::kEnter);
    EXPECT_EQ(s.screen().shown_page(), c.page_after) << s.dump();
    std::string frame_line = kDoubleLine40;
    frame_line[25] = '\xCB';  // the top of the line between Rolodisk and Calculator
    // The page is given because at 40 columns the one shown may now be another: after "months40"
    // page 0 is back on screen while the Note Pad's frame is on page 1.
    EXPECT_EQ(s.text(left, 15, 40, notepad_page), frame_line) << "frame drawn again";
    EXPECT_EQ(s.attr(left, 0, notepad_page), 0x20) << "help text left dimmed";
    // The function keys have consecutive codes, so F3 gives 3, the Rolodisk's number; the function
    // menu counts as 0.
    EXPECT_EQ(console::number_of(s.organiser().console().current_module()), c.keys.empty() ? 0 : c.keys.front() - key::kF1 + 1);
    s.quit();
    EXPECT_EQ(s.exit_status(), 0);
}

// The first field doubles as the test's name, so it must be unique and hold only letters, digits
// and underscores; the column count is part of it for that reason.
INSTANTIATE_TEST_SUITE_P(
    Screens, HelpFromScreen,
    ::testing::Values(HelpCase{"menu80", {}, "KELM00", 80, 0}, HelpCase{"menu40", {}, "KELM00", 40, 0},
                      HelpCase{"months80", {key::kF1}, "KELM11", 80, 0},
                      HelpCase{"months40", {key::kF1}, "KELM11", 40, 0},
                      HelpCase{"cards80", {key::kF3}, "KELM31", 80, 0},
                      HelpCase{"cards40", {key::kF3}, "KELM31", 40, 1},
                      HelpCase{"calculator40", {key::kF4}, "KELM41", 40, 1}),
    [](const auto& info) { return std::string(info.param.screen); });

TEST(Help, AtTheFunctionMenuDimsTheWholeScreenFirst) {
    Harness s;
    s.write_readable_config();
    write_help_files(s);
    s.start_at_menu();
    s.press(key::kF10);
    const std::uint8_t frame = console::readable_settings().frame_colour();
    // Both cells lie outside the help window, and they are read while help is still open.
    EXPECT_EQ(s.attr(0, 21), frame) << "menu prompt in the frame colour";
    EXPECT_EQ(s.attr(66, 20), frame) << "Calculator window in the frame colour";
    s.press(key::kEnter);
    EXPECT_TRUE(at_function_menu(s)) << s.dump();
}

TEST(Help, LinesEndAtCrControlGlyphsShowAndAFileWithoutEndMarkEndsAtItsEnd) {
    Harness s;
    s.write_readable_config();
    s.write_file("KELM00.HLP", "A\r\nB\r\nC");
    s.start_at_menu();
    s.press(key::kF10);
    // The blank after the letter shows that neither CR nor LF is drawn as a glyph.
    EXPECT_EQ(s.text(40, 0, 2), "A ") << s.dump();
    EXPECT_EQ(s.text(40, 1, 2), "B ") << s.dump();
    EXPECT_EQ(s.text(40, 2, 2), "C ") << s.dump();
    EXPECT_EQ(s.text(40, 3, 40), std::string(40, ' ')) << s.dump();
    s.press(key::kEnter);

    // The arrow glyphs of codes 24 and 25 are text; a backspace never steps out.
    s.write_file("KELM00.HLP", "\x08\x18\x19 keys\r\nX\x08Y");
    // The file was replaced after the first help was left, so this also relies on it being read
    // again at each F10.
    s.press(key::kF10);
    // Reading starts one column left of the window: the leading backspace must leave the frame's
    // vertical line at column 39 whole. In the second line the backspace neither erases the X nor
    // shows as a glyph.
    EXPECT_EQ(s.text(39, 0, 9), "\xBA\x18\x19 keys ") << s.dump();
    EXPECT_EQ(s.text(40, 1, 3), "XY ") << s.dump();
}

TEST(Help, MissingFileRefersToTheManual) {
    Harness s;
    s.write_readable_config(40);
    s.start_at_menu();
    s.press(key::kF3);
    s.press(key::kF10);
    EXPECT_EQ(s.text(0, 0, 31), "Refer to Manual for Assistance.") << s.dump();
    EXPECT_EQ(s.text(0, 15, 27), "Press RETURN to leave help.") << s.dump();
    s.press(key::kEnter);
    // Still the Rolodisk's page at 40 columns: a missing file takes the same way back as one that
    // was shown.
    EXPECT_EQ(s.screen().shown_page(), 1);
}

// Lines beyond the window's 15 lines and 40 columns are left out, so nothing
// outside the Note Pad's window changes; a file longer than the 700-byte buffer
// is cut at its size.
TEST(Help, TooLongTextStaysInsideTheWindowAndTheBuffer) {
    Harness s;
    s.write_readable_config();
    std::string wide;
    // 16 lines of 43 bytes make 688, which fits the 700-byte buffer, so it is the window's limits
    // that cut this text. The 41st letter of each line and the whole line of "p" must vanish.
    for (int n = 0; n < 16; ++n) wide += std::string(41, static_cast<char>('a' + n)) + "\r\n";
    s.write_file("KELM00.HLP", wide);
    s.start_at_menu();
    std::vector<std::string> before;
    for (int row = 0; row < 25; ++row) before.push_back(s.row(row));
    s.press(key::kF10);
    for (int line = 0; line < 15; ++line)
        EXPECT_EQ(s.text(40, line, 40), std::string(40, static_cast<char>('a' + line))) << s.dump();
    for (int row = 0; row < 25; ++row) {
        if (row == 21) continue;  // the menu clears its prompt line itself
        EXPECT_EQ(s.text(0, row, 40), before[row].substr(0, 40)) << "row " << row << "\n" << s.dump();
        // Row 15 is left out on the right half because the help prompt stands there.
        if (row > 15) {
            EXPECT_EQ(s.text(40, row, 40), before[row].substr(40)) << "row " << row << "\n" << s.dump();
        }
    }
    s.press(key::kEnter);

    // 690 line feeds (ignored) and then the letters: bytes 690 to 699 are the last read.
    s.write_file("KELM00.HLP", std::string(690, '\n') + "ABCDEFGHIJKLMNOP");
    s.press(key::kF10);
    EXPECT_EQ(s.text(40, 0, 40), "ABCDEFGHIJ" + std::string(30, ' ')) << s.dump();
}

// --- the files that ship ----------------------------------------------------------------

std::vector<std::string> lines_of_shipped_file(const std::string& name, std::size_t max_bytes) {
    // Binary mode keeps CR LF and the end mark as they are on disk, which the checks below depend
    // on.
    std::ifstream in(std::filesystem::path(KELM_SOURCE_DIR) / "data" / name, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // Needed beside the end mark check: for an empty string size() - 1 wraps round to npos, which
    // is also what find returns, so that comparison would hold.
    EXPECT_FALSE(bytes.empty()) << name << " is missing";
    EXPECT_LE(bytes.size(), max_bytes) << name;
    // find gives the first mark, so this also rules out an earlier one that would end the text too
    // soon.
    EXPECT_EQ(bytes.find('\x1A'), bytes.size() - 1) << name << " must end with its end mark";
    std::vector<std::string> lines;
    std::size_t start = 0;
    // Steps over CR and LF together. What follows the last pair, such as the end mark, is not
    // returned and so does not count as a line.
    for (std::size_t cr; (cr = bytes.find('\r', start)) != std::string::npos; start = cr + 2) {
        EXPECT_EQ(bytes[cr + 1], '\n') << name << ": CR LF line ends";
        lines.push_back(bytes.substr(start, cr - start));
        EXPECT_EQ(lines.back().find('\n'), std::string::npos) << name << ": a bare LF";
    }
    return lines;
}

TEST(ShippedFiles, HelpTextsFitTheNotePadWindow) {
    for (const char* name : {"KELM00.HLP", "KELM11.HLP", "KELM12.HLP", "KELM13.HLP", "KELM14.HLP", "KELM15.HLP",
                             "KELM21.HLP", "KELM31.HLP", "KELM41.HLP"}) {
        const std::vector<std::string> lines = lines_of_shipped_file(name, shell::Help::kBufferSize);
        // Help drops lines and columns beyond these limits without a message, so a text that
        // outgrew the window would simply lose its end.
        EXPECT_LE(lines.size(), 15u) << name;
        for (const std::string& line : lines) EXPECT_LE(line.size(), 40u) << name << ": " << line;
    }
}

// At 40 columns a 40th character would wrap the teletype onto the next row.
TEST(ShippedFiles, IntroductionLinesFitTheStartUpScreen) {
    for (const std::string& line : lines_of_shipped_file("INTRO.MRT", shell::Organiser::kNotepadCapacity))
        EXPECT_LE(line.size(), 39u) << line;
}

// The test writes no configuration or help file itself, so the 80 columns, the colour and the help
// text all have to come from the shipped files.
TEST(ShippedFiles, AreFoundThroughTheSupportFolder) {
    Harness s({.shipped_support_files = true});
    s.start_at_menu();
    EXPECT_EQ(s.screen().columns(), 80);
    // The low four bits are the text colour, and 0 is black.
    EXPECT_NE(s.organiser().console().settings().module_colour(console::Module::kNotePad) & 0x0F, 0) << "readable Note Pad colour";
    s.press(key::kF10);
    EXPECT_EQ(s.text(40, 0, 17), "THE FUNCTION MENU") << s.dump();
}

}  // namespace
}  // namespace kelm::test
