// SPDX-License-Identifier: MIT
// One main path through every module in a real terminal, as a user takes it,
// then a second run in the same data folder that finds everything as it was left.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>

#include "terminal/pty_harness.h"
#include "terminal/steps.h"

namespace kelm::test {
namespace {

struct Layout {
    int columns;
    const char* term;
};

void PrintTo(const Layout& l, std::ostream* out) { *out << l.columns << " columns on " << l.term; }

// A day-list item: its description and what its first line shows.
struct DayItem {
    const char* description;
    const char* amount;  // 11 columns, right-aligned
    const char* kind;    // "***" once completed
};

constexpr DayItem kDayItems[] = {
    {"Pay rent", "      20.00", "***"},
    {"Dentist visit", "      12.50", "  A"},
    {"Choir practice", "       7.25", "  A"},  // the weekly item's instance
};

// The note as typed, a line at a time, and as the expanded print reflows it.
constexpr const char* kNoteLines[] = {"Buy milk and", "fresh bread.", "", "Call Anna at noon"};
constexpr std::string_view kNoteReflowed =
    "\r\n     Buy milk and fresh bread.  \r\n     \r\n     Call Anna at noon\r\n";

std::string printer(const PtyHarness& t) {
    const auto bytes = t.read_file("PRINTER.TXT");
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

// The first screen row whose 40 columns from col hold the text; -1 when none does.
int row_of(const PtyHarness& t, int col, std::string_view text) {
    for (int r = 0; r < 25; ++r)
        if (t.text(col, r, 40).find(text) != std::string::npos) return r;
    return -1;
}

class EndToEnd : public ::testing::TestWithParam<Layout> {
protected:
    PtyHarness::Options options(const std::filesystem::path& dir = {}) const {
        PtyHarness::Options o;
        o.term = GetParam().term;
        o.cols = GetParam().columns;
        o.config = readable_config(GetParam().columns);
        o.data_dir = dir;
        return o;
    }
    // The Note Pad's and the Rolodisk's column, and the Calculator's.
    int side_column() const { return GetParam().columns == 80 ? 40 : 0; }
    int calculator_column() const { return GetParam().columns == 80 ? 66 : 26; }

    // From the menu: an obligation added and completed, then an appointment.
    void add_and_complete_in_day_list(PtyHarness& t) {
        t.send_key("kf1");
        ASSERT_TRUE(follow(t, {{"Select Month >> ", "\r"},
                               {"Select Day >> ", "\r"},
                               {"Enter Option >> ", t.terminfo("kf5")},
                               {"Time >> ", "\r"},
                               {"Amount >> ", "20\r"},
                               {"Obligation/Appointment >> ", "o"},
                               {"Personal/Business >> ", "p"},
                               {"Description", "Pay rent\r"},
                               {"Enter Option >> ", "*"}}));
        ASSERT_TRUE(t.wait_for_text("20.00     ***   P")) << t.dump();
        ASSERT_TRUE(follow(t, {{"Enter Option >> ", t.terminfo("kf5")},
                               {"Time >> ", "\r"},
                               {"Amount >> ", "12.50\r"},
                               {"Obligation/Appointment >> ", "a"},
                               {"Personal/Business >> ", "p"},
                               {"Description", "Dentist visit\r"}}));
        ASSERT_TRUE(t.wait_for_text("Dentist visit")) << t.dump();
        ASSERT_TRUE(t.wait_for_text("Enter Option >> ")) << t.dump();
    }

    // From the day list: a weekly item for Fridays on the perpetual list, from
    // today on; Esc back to the month selection, and on to the viewed day.
    void add_weekly_item(PtyHarness& t) {
        t.send("\033");
        ASSERT_TRUE(follow(t, {{"Select Day >> ", "\033"},
                               {"Select Month >> ", t.terminfo("kf5")},
                               {"Enter Obligation Option >> ", t.terminfo("kf5")},
                               {"Select Type:", "w"},
                               {"Select Day of Week:", "6"},
                               {"Enter Starting Date", "\r"},
                               {"Time >> ", "\r"},
                               {"Amount >> ", "7.25\r"},
                               {"Obligation/Appointment >> ", "a"},
                               {"Personal/Business >> ", "p"},
                               {"Description", "Choir practice\r"}}));
        ASSERT_TRUE(t.wait_for_text("Friday                   7.25    A   P")) << t.dump();
        ASSERT_TRUE(follow(t, {{"Enter Obligation Option >> ", "\033"},
                               {"Select Month >> ", "\r"},
                               {"Select Day >> ", "\r"}}));
        ASSERT_TRUE(t.wait_for_text("Choir practice")) << t.dump();
        ASSERT_TRUE(t.wait_for_text("Enter Option >> ")) << t.dump();
        t.wait_quiet();
    }

    // The viewed day's list shows every item with its amount and kind column.
    void expect_day_list(const PtyHarness& t) {
        for (const DayItem& item : kDayItems) {
            const int r = row_of(t, 0, item.description);
            ASSERT_GT(r, 0) << item.description << "\n" << t.dump();
            EXPECT_EQ(t.text(8, r - 1, 11), item.amount) << item.description << "\n" << t.dump();
            EXPECT_EQ(t.text(24, r - 1, 3), item.kind) << item.description << "\n" << t.dump();
        }
    }

    // From the day list: the month's report of every item on the screen.
    void run_report(PtyHarness& t) {
        t.send("\033");
        ASSERT_TRUE(follow(t, {{"Select Day >> ", t.terminfo("kf8")},
                               {"List Appts/Obligs/Both >> ", "\r"},
                               {"Active/Complete/Both >> ", "\r"},
                               {"Business/Personal/Both >> ", "\r"},
                               {"Taxable/Non-Tax/Both >> ", "\r"},
                               {"Starting Day >> ", "\r"},
                               {"Ending Day >> ", "\r"},
                               {"PRINT List (Y/N) >> ", "n"}}));
        ASSERT_TRUE(t.wait_for_text("Press RETURN to continue >> ")) << t.dump();
        t.wait_quiet();
        const std::string screen = t.dump();
        EXPECT_NE(screen.find("Appts/Obligs: March, 1985 - Pg 1"), std::string::npos) << screen;
        // Today's three items, and the weekly one on the two Fridays after.
        for (const DayItem& item : kDayItems) EXPECT_GT(row_of(t, 0, item.description), 0) << item.description;
        const int rent = row_of(t, 0, "Pay rent");
        ASSERT_GT(rent, 0) << screen;
        EXPECT_EQ(t.text(0, rent - 1, 38), "03/15/85                20.00      ***") << screen;
        for (const char* later : {"03/22/85                 7.25", "03/29/85                 7.25"})
            EXPECT_NE(screen.find(later), std::string::npos) << later << "\n" << screen;
        EXPECT_NE(screen.find("Total Amount =       54.25"), std::string::npos) << screen;
        ASSERT_TRUE(follow(t, {{"Press RETURN to continue >> ", "\r"}}));
        ASSERT_TRUE(t.wait_for_text("Select Day >> ")) << t.dump();
    }

    // From the menu: a note of several lines, printed in full and expanded.
    void write_and_print_note(PtyHarness& t) {
        t.press("kf2");
        std::string typed;
        for (const char* line : kNoteLines) typed += std::string(line) + "\r";
        typed.pop_back();
        t.type(typed);
        ASSERT_TRUE(t.wait_for_text(kNoteLines[3])) << t.dump();
        expect_note(t);
        const std::size_t before = printer(t).size();
        t.send_key("kf8");
        ASSERT_TRUE(follow(t, {{"Full or Partial Print >> ", "f"}, {"Expanded Print (Y/N) >> ", "y"}}));
        t.settle();
        EXPECT_EQ(printer(t).substr(before), kNoteReflowed);
    }

    // The Note Pad's window shows the note's lines from its top row, blank-filled.
    void expect_note(const PtyHarness& t) {
        for (int r = 0; r < 4; ++r) {
            std::string line = kNoteLines[r];
            line.resize(40, ' ');
            EXPECT_EQ(t.text(side_column(), r, 40), line) << "note line " << r << "\n" << t.dump();
        }
    }

    // On the Rolodisk: the upper-case first letter of a name shows its card.
    void find_card(PtyHarness& t, char letter, std::string_view name, std::string_view second_line) {
        t.send(std::string(1, letter));
        ASSERT_TRUE(t.wait_for_text(name)) << letter << "\n" << t.dump();
        t.wait_quiet();
        EXPECT_EQ(t.text(side_column(), 16, 25).substr(0, name.size()), name) << t.dump();
        EXPECT_EQ(t.text(side_column(), 17, 25).substr(0, second_line.size()), second_line) << t.dump();
        EXPECT_NE(t.dump().find("Rolodisk Function >> "), std::string::npos) << t.dump();
    }

    // The Calculator's window: the tape's newest lines above the entry row.
    std::string tape_window(const PtyHarness& t) const {
        std::string rows;
        for (int r = 16; r < 21; ++r) rows += t.text(calculator_column(), r, 14) + "\n";
        return rows;
    }
};

TEST_P(EndToEnd, EveryModuleKeepsWhatWasEnteredAcrossARestart) {
    PtyHarness first(options());  // owns the data folder for both runs
    ASSERT_TRUE(first.start_at_menu()) << first.dump();
    PtyHarness& t = first;

    ASSERT_NO_FATAL_FAILURE(add_and_complete_in_day_list(t));
    ASSERT_NO_FATAL_FAILURE(add_weekly_item(t));
    ASSERT_NO_FATAL_FAILURE(expect_day_list(t));
    ASSERT_NO_FATAL_FAILURE(run_report(t));
    ASSERT_TRUE(back_to_menu(t));

    ASSERT_NO_FATAL_FAILURE(write_and_print_note(t));
    ASSERT_TRUE(back_to_menu(t));

    ASSERT_TRUE(add_card(t, "Smith, John\r12 Elm St"));
    ASSERT_TRUE(back_to_menu(t));
    ASSERT_TRUE(add_card(t, "Adams, Mary\r3 Oak Rd"));
    ASSERT_NO_FATAL_FAILURE(find_card(t, 'S', "Smith, John", "12 Elm St"));
    ASSERT_NO_FATAL_FAILURE(find_card(t, 'A', "Adams, Mary", "3 Oak Rd"));

    // On the calculator: (12.5 + 30) * 2, and the tape printed.
    t.send_key("kf4");
    ASSERT_TRUE(follow(t, {{"Enter numbers or +,-,/,=,ESC", "12.5+30*2="}}));
    ASSERT_TRUE(t.wait_for_text("85.00")) << t.dump();
    t.wait_quiet();
    const std::string tape = tape_window(t);
    const std::size_t before = printer(t).size();
    t.send_key("kf8");
    ASSERT_TRUE(follow(t, {{"Print? >> ", "y"}}));
    t.settle();
    EXPECT_EQ(printer(t).substr(before),
              "  *** END ***\r\n        12.5+\r\n          30*\r\n           2=\r\n ------------\r\n       85.00 \r\n");
    ASSERT_TRUE(back_to_menu(t));
    t.send("\033");
    ASSERT_EQ(t.wait_exit(), 0) << t.dump();

    PtyHarness second(options(first.data_dir()));
    ASSERT_TRUE(second.start_at_menu()) << second.dump();
    second.press("kf2");
    expect_note(second);
    EXPECT_EQ(tape_window(second), tape) << second.dump();
    ASSERT_TRUE(back_to_menu(second));
    second.press("kf3");
    ASSERT_NO_FATAL_FAILURE(find_card(second, 'S', "Smith, John", "12 Elm St"));
    ASSERT_NO_FATAL_FAILURE(find_card(second, 'A', "Adams, Mary", "3 Oak Rd"));
    ASSERT_TRUE(back_to_menu(second));
    second.send_key("kf1");
    ASSERT_TRUE(follow(second, {{"Select Month >> ", second.terminfo("kf5")}}));
    ASSERT_TRUE(second.wait_for_text("Friday                   7.25    A   P")) << second.dump();
    ASSERT_TRUE(follow(second, {{"Enter Obligation Option >> ", "\033"},
                                {"Select Month >> ", "\r"},
                                {"Select Day >> ", "\r"}}));
    ASSERT_TRUE(second.wait_for_text("Choir practice")) << second.dump();
    ASSERT_TRUE(second.wait_for_text("Enter Option >> ")) << second.dump();
    second.wait_quiet();
    ASSERT_NO_FATAL_FAILURE(expect_day_list(second));
    ASSERT_TRUE(back_to_menu(second));
    second.send("\033");
    EXPECT_EQ(second.wait_exit(), 0);
}

INSTANTIATE_TEST_SUITE_P(Layouts, EndToEnd,
                         ::testing::Values(Layout{80, "xterm-256color"}, Layout{80, "screen-256color"},
                                           Layout{40, "xterm-256color"}, Layout{40, "screen-256color"}),
                         [](const auto& info) {
                             return std::to_string(info.param.columns) + "_" + test_name_of_term(info.param.term);
                         });

}  // namespace
}  // namespace kelm::test
