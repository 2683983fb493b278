// SPDX-License-Identifier: MIT
// The month calendar: layout, the highlighted day and its moves, and the month steps.
#include <gtest/gtest.h>

#include "screen_fixture.h"

namespace kelm::test {
namespace {

// Opens the calendar of the day given as today.
void open_calendar(Harness& s, std::string_view today) {
    open_month_selection(s, today);
    s.press(key::kEnter);
}

// The day whose number is shown in the highlight colour; 0 when none or several.
int highlighted_day(Harness& s) {
    int found = 0;
    for (int row = 4; row <= 19; row += 3)
        for (int col = 2; col <= 32; col += 5)
            if (s.attr(col + 1, row) == kHighlightColour) {
                // A second highlighted cell makes the result 0, so a move that forgets to clear
                // the old day fails the test.
                if (found != 0) return 0;
                found = std::stoi(s.text(col, row, 2));
            }
    return found;
}

TEST(MonthCalendar, LaysOutTheWeeksUnderTheirHeadings) {
    Harness s;
    open_calendar(s, "3/10/86");
    EXPECT_EQ(line(s, 0), "              March, 1986" + std::string(14, ' ')) << s.dump();
    EXPECT_EQ(trimmed(line(s, 2)), " Sun  Mon Tues  Wed Thur  Fri  Sat");
    EXPECT_EQ(trimmed(line(s, 4)), std::string(32, ' ') + " 1");  // day 1 alone under " Sat"
    EXPECT_EQ(trimmed(line(s, 7)), "   2    3    4    5    6    7    8");
    EXPECT_EQ(trimmed(line(s, 19)), "  30   31");                  // six week rows
    EXPECT_EQ(highlighted_day(s), 10);
    EXPECT_EQ(s.text(0, 21, 14), "Select Day >> ");
    EXPECT_EQ(s.text(70, 24, 7), "F8-List");
}

TEST(MonthCalendar, ArrowsWrapWithinTheColumnOrWeekAndSkipBlankCells) {
    struct Case {
        std::string today;
        int key;
        int day;
    };
    // February 1987 fills four whole weeks, so Down from the 22nd wraps to the 1st. May 1985
    // begins on a Wednesday and ends on a Friday: Right from the 31st skips the blank Saturday and
    // lands on Sunday the 26th, and Up from the 1st goes to the 29th, the last Wednesday.
    for (const Case& c : {Case{"2/22/87", key::kDown, 1}, Case{"2/1/87", key::kUp, 22},
                          Case{"3/7/87", key::kRight, 1}, Case{"3/1/87", key::kLeft, 7},
                          Case{"3/7/87", key::kTab, 1}, Case{"5/31/85", key::kRight, 26},
                          Case{"5/29/85", key::kDown, 1}, Case{"5/1/85", key::kUp, 29},
                          Case{"5/4/85", key::kLeft, 3}, Case{"5/15/85", key::kUp, 8}}) {
        Harness s;
        open_calendar(s, c.today);
        s.press(c.key);
        EXPECT_EQ(highlighted_day(s), c.day) << c.today << " key " << c.key << "\n" << s.dump();
        EXPECT_EQ(s.organiser().appointments().viewed().day, c.day);
    }
}

TEST(MonthCalendar, ViewedDayBeyondTheMonthBecomesItsLastDay) {
    Harness s;
    open_month_selection(s, "3/31/85");
    // Right selects April, which has no 31st.
    s.press({key::kRight, key::kEnter});
    EXPECT_EQ(highlighted_day(s), 30) << s.dump();
}

TEST(MonthCalendar, PlusAndMinusSwitchTheLoadedMonth) {
    struct Case {
        std::string today;
        int key;
        std::string title;
        int day;
        int loaded_key;
    };
    // Plus lands on the first day of the new month, minus on the last. At December 2099 and
    // January 1983 the month stays, but the day still moves to 1 or 31. A typed year of 199 counts
    // from 1900 and gives 2099.
    for (const Case& c : {Case{"12/10/85", '+', "January, 1986", 1, 1986 * 16 + 1},
                          Case{"1/10/86", '-', "December, 1985", 31, 1985 * 16 + 12},
                          Case{"12/10/199", '+', "December, 2099", 1, 2099 * 16 + 12},
                          Case{"1/10/83", '-', "January, 1983", 31, 1983 * 16 + 1}}) {
        Harness s;
        open_calendar(s, c.today);
        s.press(c.key);
        EXPECT_EQ(trimmed(line(s, 0)).substr(trimmed(line(s, 0)).find_first_not_of(' ')), c.title) << s.dump();
        EXPECT_EQ(highlighted_day(s), c.day) << c.today;
        // The key is year * 16 + month, 31777 for January 1986; it shows that the records in
        // memory were switched along with the title.
        EXPECT_EQ(s.organiser().appointment_book().month.loaded_key(), c.loaded_key);
    }
}

TEST(MonthCalendar, EnterOpensTheDayListAndEscTheMonthSelection) {
    Harness s;
    open_calendar(s, "3/15/85");
    s.press({key::kRight, key::kEnter});
    EXPECT_EQ(trimmed(line(s, 0)), "        Saturday, March 16, 1985") << s.dump();
    // Screen 4 is the day list; after both Escs the state is 1, the month selection.
    EXPECT_EQ(s.organiser().switchboard().resume_state(console::Module::kAppointments), console::SubScreen{4});
    s.press(key::kEsc);  // the day list goes back to the calendar
    // The calendar keeps the day chosen with Right instead of going back to today, the 15th.
    EXPECT_EQ(highlighted_day(s), 16);
    s.press(key::kEsc);
    EXPECT_EQ(s.organiser().switchboard().resume_state(console::Module::kAppointments), console::SubScreen{1});
    EXPECT_EQ(trimmed(s.text(13, 8, 13)), "Mar, 1985") << s.dump();
}

}  // namespace
}  // namespace kelm::test
