// SPDX-License-Identifier: MIT
// Windows, colours, legends, the frame, the clock corner, field input and
// printer routing of the console.
#include <gtest/gtest.h>

#include <cerrno>
#include <optional>

#include "console/console.h"
#include "platform/keys.h"
#include "support/temp_folder.h"
#include "support/test_platform.h"

namespace kelm::console {
namespace {

// Drives a Console on a test platform and checks the cells, cursor, keys and printed text that
// result. The fixture gives four modules their own colours and starts at 80 columns; a test may
// call layout() for 40, then enter() to make a module current, and reads the screen back through
// cell() and text(). Keys are queued before the call that reads them. An attribute byte holds the
// background in its high half and the foreground in its low half, which is what the dimming checks
// rest on. The failure notice is tested without a console.
constexpr std::uint8_t kFrame = 0x40;
// The fixture sets neither this nor kFrame, so both are the colours the console has before
// anything changes them.
constexpr std::uint8_t kHighlight = 0x0E;

class ConsoleTest : public ::testing::Test {
protected:
    ConsoleTest() : platform(platform::Files(folder.path(), "")), con(platform) {
        auto& s = con.settings();
        // The backgrounds differ, so a dimmed cell shows whose colour it came from: 0x1F dims to
        // 0x10, 0x2F to 0x20 and 0x5F to 0x50.
        s[DisplaySettings::kModuleColour0 + 1] = 0x1F;
        s[DisplaySettings::kModuleColour0 + 2] = 0x2F;
        s[DisplaySettings::kModuleColour0 + 3] = 0x0F;  // black background
        s[DisplaySettings::kModuleColour0 + 4] = 0x5F;
        layout(80);
    }

    // Modes 1 and 3 are the PC's 40- and 80-column colour text modes; column count and mode must
    // change together.
    void layout(int columns) {
        con.set_columns(columns);
        con.set_video_mode(columns == 40 ? 1 : 3);
    }
    // Does by hand what a switch of module needs: the module, its colour and its page. Modules 2
    // to 4 ask for page 1, where they sit at 40 columns; at 80 columns the tests find them on page
    // 0.
    void enter(int module) {
        con.set_current_module(static_cast<Module>(module));
        con.set_current_colour(con.settings().module_colour(static_cast<Module>(module)));
        con.select_page(module > 1 ? 1 : 0);
    }
    const platform::Cell& cell(int col, int row, int page = 0) { return platform.screen().cell(page, {col, row}); }
    std::string text(int col, int row, int length, int page = 0) {
        std::string s;
        for (int c = col; c < col + length; ++c) s += static_cast<char>(cell(c, row, page).ch);
        return s;
    }
    void keys(std::initializer_list<int> codes) {
        for (int k : codes) platform.push_key(k);
    }
    // The cast keeps bytes above 127 from becoming negative key codes where char is signed.
    void keys(std::string_view typed) {
        for (char c : typed) platform.push_key(static_cast<unsigned char>(c));
    }

    test::TempFolder folder;  // where a listing goes, never the current folder
    // Members are built in the order they are declared: the platform needs the folder's path and
    // the console needs the platform, so this order must stay.
    test::TestPlatform platform;
    Console con;
};

TEST_F(ConsoleTest, DimmingTakesTheBackgroundOrTheFrameColour) {
    enter(2);
    con.clear_window_line(0);
    con.dim_window();
    // The note window covers columns 40 to 79 and rows 0 to 14. Cells beyond it keep 0x07, the
    // attribute of a cell nothing has written to.
    EXPECT_EQ(cell(40, 0).attr, 0x20);
    EXPECT_EQ(cell(79, 14).attr, 0x20);
    EXPECT_EQ(cell(39, 0).attr, 0x07) << "outside the band";
    enter(3);  // 0Fh has a black background: dimmed to the frame colour
    con.dim_window();
    EXPECT_EQ(cell(40, 16).attr, kFrame);
    EXPECT_EQ(cell(64, 22).attr, kFrame);
    EXPECT_EQ(cell(65, 22).attr, 0x07);
    enter(4);
    con.dim_window();
    EXPECT_EQ(cell(66, 16).attr, 0x07) << "the calculator band starts at column 67";
    EXPECT_EQ(cell(67, 16).attr, 0x50);
    EXPECT_EQ(cell(78, 22).attr, 0x50);
}

TEST_F(ConsoleTest, DimmingSwitchLeavesTheWindowInFullColour) {
    con.settings()[DisplaySettings::kDimmingSwitch] = 1;
    enter(1);
    con.clear_window_line(3);
    con.dim_window();
    // With dimming in force this cell would be 0x10.
    EXPECT_EQ(cell(5, 3).attr, 0x1F);
}

TEST_F(ConsoleTest, FunctionMenuDimsBothPagesAtFortyColumns) {
    layout(40);
    enter(0);
    con.dim_window();
    // The menu has no window of its own, so the whole of both pages is dimmed; opposite corners
    // stand for the rest.
    for (int page : {0, 1}) {
        EXPECT_EQ(cell(0, 0, page).attr, kFrame);
        EXPECT_EQ(cell(39, 24, page).attr, kFrame);
    }
}

TEST_F(ConsoleTest, WrittenCharactersKeepTheCellColour) {
    enter(1);
    con.clear_window_line(2);
    con.dim_window();
    // Writing a character changes the cell's character and leaves its attribute, so the colour
    // seen below comes from the dimming or clearing before it.
    con.go_to_in_window(0, 2);
    con.put_character('x');
    EXPECT_EQ(cell(0, 2).attr, 0x10) << "dimmed";
    con.clear_window_line(2);
    // There is no cursor move here: the x must land in column 0 again without one.
    con.put_character('x');
    EXPECT_EQ(cell(0, 2).attr, 0x1F);
    EXPECT_EQ(cell(0, 2).ch, 'x');
}

TEST_F(ConsoleTest, WindowOrigins) {
    struct Case { int columns, module, page, col, row; };
    // Modules 3 and 4 start at row 16, so their row 3 is screen row 19. At 40 columns the right
    // half of the wide screen becomes page 1 and columns drop by 40: the calculator's 66 turns
    // into 26.
    for (auto c : {Case{80, 2, 0, 40, 3}, Case{40, 2, 1, 0, 3}, Case{80, 3, 0, 40, 19}, Case{40, 3, 1, 0, 19},
                   Case{80, 4, 0, 66, 19}, Case{40, 4, 1, 26, 19}, Case{80, 1, 0, 0, 3}}) {
        layout(c.columns);
        enter(c.module);
        con.go_to_in_window(0, 3);
        EXPECT_EQ(con.selected_page(), c.page);
        EXPECT_EQ(con.cursor(), (platform::Position{c.col, c.row})) << c.columns << " module " << c.module;
    }
}

TEST_F(ConsoleTest, FrameAtEightyColumns) {
    enter(0);
    con.draw_frame();
    // These are CP437 double-line characters: 186 is vertical, 205 horizontal, and 204, 203 and
    // 202 are joins opening right, down and up. The vertical at column 39 splits the screen, a
    // line runs right from it at row 15, and another drops from column 65 to row 23.
    EXPECT_EQ(cell(39, 0).ch, 186);
    EXPECT_EQ(cell(39, 15).ch, 204);
    EXPECT_EQ(cell(40, 15).ch, 205);
    EXPECT_EQ(cell(79, 15).attr, kFrame);
    EXPECT_EQ(cell(65, 15).ch, 203);
    EXPECT_EQ(cell(65, 22).ch, 186);
    EXPECT_EQ(cell(0, 23).ch, 205);
    EXPECT_EQ(cell(39, 23).ch, 202);
    EXPECT_EQ(cell(65, 23).ch, 202);
    EXPECT_EQ(cell(39, 24).ch, ' ');
}

TEST_F(ConsoleTest, FrameAtFortyColumnsIsOnPageOne) {
    layout(40);
    enter(0);
    con.draw_frame();
    EXPECT_EQ(con.selected_page(), 1);
    EXPECT_EQ(cell(0, 15, 1).ch, 205);
    EXPECT_EQ(cell(39, 15, 1).ch, 205);
    // Column 65 of the wide frame less the 40 columns of page 0.
    EXPECT_EQ(cell(25, 15, 1).ch, 203);
    EXPECT_EQ(cell(25, 22, 1).ch, 186);
    EXPECT_EQ(cell(0, 15, 0).ch, ' ') << "page 0 has no frame";
}

TEST_F(ConsoleTest, LegendsAtTheMenuAreInTheFrameColourWithNothingHighlighted) {
    enter(0);
    // Differs from the frame colour, so the last check can tell that the old colour was put back.
    con.set_current_colour(0x1F);
    con.set_legend_line2("ESC-Leave Kelm");
    con.show_legends(0);
    // A slot is ten columns wide. The four module keys fill columns 0 to 39 and the second legend
    // starts at 40.
    EXPECT_EQ(text(0, 24, 54), "F1-TIME   F2-NOTES  F3-ROLDK  F4-CALC   ESC-Leave Kelm");
    for (int col = 0; col < 80; ++col) ASSERT_EQ(cell(col, 24).attr, kFrame) << col;
    EXPECT_EQ(con.current_colour(), 0x1F) << "restored";
}

TEST_F(ConsoleTest, LegendsOfAFunctionShowOnlyTheModuleAndFunctionSlots) {
    enter(3);
    con.set_legend_line2("F5-Add    F6-Chng   F7-Del    F8-List  ");
    con.show_legends(7);
    // Module 3 has its slot at (3 - 1) * 10 = 20, and F7 has its at 40 + (7 - 5) * 10 = 60. The
    // highlight covers nine of the ten columns, 20 to 28 and 60 to 68.
    EXPECT_EQ(text(20, 24, 9), "F3-ROLDK ");
    EXPECT_EQ(text(60, 24, 9), "F7-Del   ");
    EXPECT_EQ(text(0, 24, 20), std::string(20, ' '));
    EXPECT_EQ(text(40, 24, 20), std::string(20, ' '));
    for (int col : {20, 28, 60, 68}) EXPECT_EQ(cell(col, 24).attr, kHighlight) << col;
    EXPECT_EQ(cell(0, 24).attr, 0x0F) << "blanks take the module colour";
    EXPECT_EQ(con.highlighted_key(), 7);
}

TEST_F(ConsoleTest, LegendsAtFortyColumnsCoverRowsTwentyThreeAndFour) {
    layout(40);
    enter(1);
    con.go_to(0, 22);
    // Fills the row above the legends, to show that they do not spill into it.
    con.repeat_character('#', 40);
    con.set_legend_line2("F5-Perpts");
    con.show_legends(0);
    EXPECT_EQ(text(0, 22, 40), std::string(40, '#'));
    EXPECT_EQ(text(0, 23, 40), "F1-TIME   F2-NOTES  F3-ROLDK  F4-CALC   ");
    EXPECT_EQ(text(0, 24, 9), "F5-Perpts");
    EXPECT_EQ(cell(0, 23).attr, kHighlight) << "the module's slot";
    EXPECT_EQ(cell(10, 23).attr, 0x1F);
    // F5 is the first slot of the second legend, which at 40 columns starts row 24.
    con.show_legends(5);
    EXPECT_EQ(text(0, 24, 9), "F5-Perpts");
    EXPECT_EQ(cell(0, 24).attr, kHighlight);
}

TEST_F(ConsoleTest, ReadFieldEditingRules) {
    enter(1);
    struct Case { std::vector<int> keys; int size; std::string result; std::string shown; };
    // A field of size 10 takes nine characters, so the 0 typed last is dropped. Esc and F4 return
    // an empty string but leave the typed 42 on the screen. Left rubs out like backspace: a, b,
    // Left, c gives ac.
    const std::vector<Case> cases = {
        {{'1', '2', '3', '4', '5', '6', '7', '8', '9', '0', 13}, 10, "123456789", "123456789 "},
        {{8, 'a', 13}, 10, "a", "a "},
        {{'4', '2', 27}, 10, "", "42"},
        {{'4', '2', key::kF4}, 10, "", "42"},
        {{'a', 'b', key::kLeft, 'c', 13}, 10, "ac", "ac"},
        // A key without a character types nothing (not the glyph of its old
        // code, 200 for Up), and neither does a tab.
        {{key::kUp, key::kHome, key::kIns, key::kDel, 9, 'x', 13}, 10, "x", "x "},
        // Box-drawing characters typed as text are text, not the function keys of their codes.
        {{'4', 0xC4, 0xC0, 0xC3, 13}, 10, "4\xC4\xC0\xC3", "4\xC4\xC0\xC3"},
    };
    for (const Case& c : cases) {
        con.clear_window_line(5);
        con.go_to_in_window(0, 5);
        // A case's keys end with one that ends the field, so nothing stays queued for the next
        // case.
        for (int k : c.keys) platform.push_key(k);
        EXPECT_EQ(con.read_field(c.size), c.result);
        EXPECT_EQ(text(0, 5, static_cast<int>(c.shown.size())), c.shown);
    }
    con.clear_window_line(5);
    con.go_to_in_window(0, 5);
    keys({8, 13});
    con.read_field(10);
    EXPECT_EQ(con.cursor(), (platform::Position{0, 5})) << "backspace at the start stays";
}

TEST_F(ConsoleTest, ReadKeyUpperCasesAndCtrlCLeavesAsAHangUpDoes) {
    keys("yY");
    EXPECT_EQ(con.read_key(), 'Y');
    EXPECT_EQ(con.read_key(), 'Y');
    keys("y");
    // The key comes back as typed; turning it to upper case is done by read_key alone.
    EXPECT_EQ(con.wait_for_key(), 'y');
    // Code 3 is Ctrl-C. It throws from a plain key read and from inside a field alike, so callers
    // need just one way out.
    keys({3});
    EXPECT_THROW(con.read_key(), HangupRequested);
    keys({3});
    EXPECT_THROW(con.read_field(10), HangupRequested);
}

TEST_F(ConsoleTest, ClockCornerAtEightyColumnsOnly) {
    platform.set_clock({1985, 3, 15, 14, 5, 0, 0});
    enter(3);
    // An arbitrary spot away from the corner: drawing the clock must put the cursor back here.
    con.go_to(50, 10);
    con.idle_tick();
    EXPECT_EQ(text(0, 23, 8), " 2:05P  ");
    EXPECT_EQ(cell(0, 23).attr, 0x0F) << "in the module's colour";
    EXPECT_EQ(con.cursor(), (platform::Position{50, 10}));

    layout(40);
    enter(1);
    // Without this, an unchanged time could be the reason nothing is drawn, and the check would
    // not show that 40 columns have no clock.
    con.clear_clock_cache();
    con.idle_tick();
    EXPECT_EQ(text(0, 23, 8, 0), std::string(8, ' '));
}

// The alarm check, like the alarm, takes a key that is waiting to dismiss itself;
// a key typed ahead must reach the reader instead, and the clock and alarm run
// at the first wait with no key ready.
TEST_F(ConsoleTest, ClockAndAlarmWaitForAWaitWithoutAKeyReady) {
    platform.set_clock({1985, 3, 15, 14, 5, 0, 0});
    int ticks = 0;
    // The hook behaves like the alarm and swallows a waiting key. Run too early, it would take a
    // or b and the loop below would read the wrong key.
    con.set_alarm_hook([&] {
        ++ticks;
        if (con.key_waiting()) con.wait_for_key();
        else platform.push_key('z');  // the user types while the clock is shown
    });
    enter(1);
    keys("ab");
    for (int typed : {'a', 'b'}) {
        con.clear_clock_cache();  // as after every Dim window
        EXPECT_EQ(con.wait_for_key(), typed);
    }
    EXPECT_EQ(ticks, 0);
    con.clear_clock_cache();
    // The queue is empty now, so this wait runs the clock and the hook. The hook finds no key and
    // queues z, which this same wait returns.
    EXPECT_EQ(con.wait_for_key(), 'z');
    EXPECT_EQ(ticks, 1);
    EXPECT_EQ(text(0, 23, 8), " 2:05P  ");
}

TEST_F(ConsoleTest, PrintModeRoutesToThePrinter) {
    enter(1);
    con.go_to(0, 0);
    con.set_print_mode(true);
    con.print_string("ab");
    con.new_line();
    con.end_listing();
    EXPECT_FALSE(con.print_mode());
    // The first \r\n after ab is new_line's. The rest comes from end_listing, which goes down two
    // lines, writes its closing words and ends with a form feed. It also turns print mode off.
    const std::string paper = "ab\r\n\r\r\n\r\n*** end of list ***\f";
    EXPECT_EQ(platform.printed(), paper);
    EXPECT_EQ(text(0, 0, 2), "  ") << "nothing on the screen";

    // With print mode off the same call writes to the screen, two rows further down: from row 3 to
    // row 5.
    con.go_to(0, 3);
    con.end_listing();
    EXPECT_EQ(text(0, 5, 19), "*** end of list ***");
    EXPECT_EQ(platform.printed(), paper) << "nothing more printed";
}

TEST_F(ConsoleTest, NewPageOfTheNotePadLeavesTheMessageRow) {
    enter(2);
    // Fills one row more than the note window has, so that row 15 can show where the clearing
    // stops.
    for (int row = 0; row <= 15; ++row) {
        con.go_to_in_window(0, row);
        con.repeat_character('#', 40);
    }
    con.new_page();
    EXPECT_EQ(text(40, 0, 40), std::string(40, ' '));
    EXPECT_EQ(text(40, 14, 40), std::string(40, ' '));
    EXPECT_EQ(text(40, 15, 40), std::string(40, '#'));
}

// The legend line's word on a listing the print command did not print: as
// much as the line's width holds, and always where the listing is.
TEST(PrintFailureNotice, SaysWhatHappenedAndWhereTheListingIs) {
    struct Case {
        std::string_view command;
        platform::Failure why;
        // Set when the listing could not be kept in the file either; its reason then replaces the
        // words about where the listing is.
        std::optional<platform::Failure> file_problem;
        std::size_t width;
        std::string shown;
    };
    const platform::Failure status1{0, "exit status 1"};
    const platform::Failure timed_out{ETIMEDOUT, "timed out"};
    const platform::Failure disk_full{ENOSPC, "PRINTER.TXT: No space left on device"};
    // Words are given up step by step until the line fits. The full lp notice has 54 characters,
    // so at width 40 the reason in brackets goes, leaving 38. The timeout notice would have 41, so
    // "listing" goes too. A long command name is cut to 12 characters, which makes exactly 40, and
    // a file problem is cut at the width. A path before the command name is not shown.
    const Case cases[] = {
        {"lp", status1, {}, 79, "lp failed (exit status 1): listing kept in PRINTER.TXT"},
        {"lp", status1, {}, 40, "lp failed: listing kept in PRINTER.TXT"},
        {"/usr/bin/lpr", {ENOENT, "not found"}, {}, 40, "lpr failed: listing kept in PRINTER.TXT"},
        {"lp", timed_out, {}, 79, "lp timed out: listing kept in PRINTER.TXT"},
        {"lp", timed_out, {}, 40, "lp timed out: kept in PRINTER.TXT"},
        {"a-print-command-of-a-long-name", {0, "exit status 2"}, {}, 40, "a-print-comm failed: kept in PRINTER.TXT"},
        {"lp", status1, disk_full, 79, "lp failed (exit status 1); PRINTER.TXT: No space left on device"},
        {"lp", status1, disk_full, 40, "lp failed; PRINTER.TXT: No space left on"},
    };
    for (const Case& c : cases) {
        const std::string shown = print_failure_notice(c.command, c.why, c.file_problem, c.width);
        EXPECT_EQ(shown, c.shown) << c.command << ", " << c.why.reason << ", width " << c.width;
        EXPECT_LE(shown.size(), c.width);
    }
}

}  // namespace
}  // namespace kelm::console
