// SPDX-License-Identifier: MIT
// The month selection: the 3 x 3 grid around the viewed month and its keys.
#include <gtest/gtest.h>

#include "screen_fixture.h"

namespace kelm::test {
namespace {

// The nine labels, row by row, as the window shows them ("" for an empty cell).
std::vector<std::string> grid(Harness& s) {
    // Rows are the outer loop, so index 4 is the cell at column 13, row 8, which holds the viewed
    // month. Cells are 13 columns wide, and trimmed() drops trailing blanks but keeps leading
    // ones, so a label must start exactly at its cell's left edge to match.
    std::vector<std::string> cells;
    for (int row : {0, 8, 16})
        for (int col : {0, 13, 26}) cells.push_back(trimmed(s.text(col, row, 13)));
    return cells;
}

// Feb, 1985 sits in the centre, with the four months before it and the four after it around it,
// across the turn of the year.
TEST(MonthSelection, ShowsNineMonthsWithTheViewedOneHighlighted) {
    Harness s;
    open_month_selection(s, "2/10/85");
    EXPECT_EQ(grid(s), (std::vector<std::string>{"Oct, 1984", "Nov, 1984", "Dec, 1984", "Jan, 1985", "Feb, 1985",
                                                 "Mar, 1985", "Apr, 1985", "May, 1985", "June, 1985"}))
        << s.dump();
    // The highlight covers the label and not the whole cell: "Feb, 1985" has nine characters, so
    // columns 13 to 21 are lit and column 22 is plain again.
    for (int col = 13; col < 22; ++col) EXPECT_EQ(s.attr(col, 8), kHighlightColour) << col;
    EXPECT_EQ(s.attr(0, 8), kWindowColour);
    EXPECT_EQ(s.attr(22, 8), kWindowColour);
    EXPECT_EQ(s.text(0, 21, 16), "Select Month >> ");
    EXPECT_EQ(s.text(40, 24, 9), "F5-Perpts");
    EXPECT_EQ(s.attr(0, 24), kHighlightColour);   // the book's slot of the legend
    EXPECT_NE(s.attr(40, 24), kHighlightColour);  // no function key highlighted
}

TEST(MonthSelection, KeysMoveTheViewedMonthWithinTheRange) {
    struct Case {
        std::string today;
        std::vector<int> keys;
        std::vector<std::string> grid;
    };
    // January 1983 is the first month of the range, so the four cells before the centre stay
    // empty.
    const std::vector<std::string> jan83 = {"", "", "", "", "Jan, 1983", "Feb, 1983", "Mar, 1983", "Apr, 1983",
                                            "May, 1983"};
    // Read each result by its fifth label. Left, Right and Tab step one month, Up and Down three:
    // March 1985 with three Lefts and an Up goes to Dec, 1984 and then Sept, 1984. A step that
    // would leave the range is ignored, as at Jan, 1983 and at Dec, 2099, which the year 199
    // stands for (1900 + 199). Other keys leave the month alone.
    const std::vector<Case> cases = {
        {"1/15/83", {}, jan83},
        {"1/15/83", {key::kLeft, key::kUp}, jan83},
        {"1/15/83", {key::kTab}, {"", "", "", "Jan, 1983", "Feb, 1983", "Mar, 1983", "Apr, 1983", "May, 1983",
                                  "June, 1983"}},
        {"12/15/199", {key::kRight, key::kTab, key::kDown},
         {"Aug, 2099", "Sept, 2099", "Oct, 2099", "Nov, 2099", "Dec, 2099", "", "", "", ""}},
        {"11/15/85", {key::kDown}, {"Oct, 1985", "Nov, 1985", "Dec, 1985", "Jan, 1986", "Feb, 1986", "Mar, 1986",
                                    "Apr, 1986", "May, 1986", "June, 1986"}},
        {"3/15/85", {key::kLeft, key::kLeft, key::kLeft, key::kUp}, {"May, 1984", "June, 1984", "July, 1984",
                                                                     "Aug, 1984", "Sept, 1984", "Oct, 1984",
                                                                     "Nov, 1984", "Dec, 1984", "Jan, 1985"}},
        {"3/15/85", {'x', key::kF1, key::kF6}, {"Nov, 1984", "Dec, 1984", "Jan, 1985", "Feb, 1985", "Mar, 1985",
                                                "Apr, 1985", "May, 1985", "June, 1985", "July, 1985"}},
    };
    for (const Case& c : cases) {
        Harness s;
        open_month_selection(s, c.today);
        for (int k : c.keys) s.press(k);
        EXPECT_EQ(grid(s), c.grid) << c.today << "\n" << s.dump();
    }
}

TEST(MonthSelection, EnterLoadsTheMonthAndEscKeepsTheBookAsItWas) {
    Harness s;
    s.write_file("APR85.MON", file_image({item(calendar::pack_date(1985, 4, 2), 900, "april item")}));
    open_month_selection(s, "3/15/85");
    s.press({key::kRight, key::kEsc});
    auto& book = s.organiser().appointment_book();
    // The key is year * 16 + month, so months 1 to 12 of different years cannot collide. Right
    // moved the view to April, yet March is still loaded: moving does not load, Enter does.
    EXPECT_EQ(book.month.loaded_key(), 1985 * 16 + 3);
    EXPECT_EQ(s.organiser().appointments().viewed().month, 4);
    EXPECT_EQ(s.organiser().console().current_module(), console::Module::kMenu);

    s.press({key::kF1, key::kEnter});
    EXPECT_EQ(book.month.loaded_key(), 1985 * 16 + 4);
    EXPECT_EQ(book.month.records().count(), 1);
    EXPECT_EQ(trimmed(line(s, 0)), "              April, 1985") << s.dump();
    EXPECT_EQ(s.organiser().switchboard().resume_state(console::Module::kAppointments), console::SubScreen{3});
}

TEST(MonthSelection, OtherModulesAndBackKeepTheViewedMonth) {
    Harness s;
    open_month_selection(s, "3/15/85");
    s.press({key::kDown, key::kF3});
    EXPECT_EQ(s.organiser().console().current_module(), console::Module::kRolodisk);
    s.press(key::kF1);
    // Down went from March to June before F3 left the module, and the centre cell shows that F1
    // comes back to that month.
    EXPECT_EQ(trimmed(s.text(13, 8, 13)), "June, 1985") << s.dump();
    EXPECT_EQ(s.organiser().switchboard().resume_state(console::Module::kAppointments), console::SubScreen{1});
}

}  // namespace
}  // namespace kelm::test
