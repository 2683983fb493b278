// SPDX-License-Identifier: MIT
#include "screens/accountant/month_calendar.h"

#include <algorithm>
#include <array>

#include "calendar/fields.h"
#include "platform/keys.h"

namespace kelm::accountant::screens {

namespace {

struct Cell {
    int column;    // 1..7, Sunday..Saturday
    int week_row;  // 1..6
};

// Takes the weekday of the 1st, 0 for Sunday, and finds the day's place in the grid. March 1985
// begins on a Friday, 5: for the 3rd, k is 5 + 2 = 7, which wraps to column 1 and adds a row,
// giving Sunday in row 2. The 31st comes out in column 1 of row 6.
Cell calendar_cell(int first_weekday, int day) {
    const int k = first_weekday + (day - 1) % 7;
    return {k % 7 + 1, (day - 1) / 7 + 1 + (k > 6 ? 1 : 0)};
}

// Cells are five columns apart, from 2 to 32; the number takes two of them and the mark the third.
int cell_column(const Cell& c) { return (c.column - 1) * 5 + 2; }
int cell_line(const Cell& c) { return 4 + (c.week_row - 1) * ((25 - 4) / 6); }

// The mark stands in the blank column right of the day's number, outside its highlight.
constexpr std::uint8_t kDayMark = 0xF9;  // a small bullet

// Indexed by the day itself, 1 to 31, with entry 0 left unused. The records are those of the
// loaded month, so the marks are right only while that is the viewed month.
std::array<bool, 32> days_with_active_items(const MonthBook::Table& records) {
    std::array<bool, 32> marked{};
    for (int i = 0; i < records.count(); ++i) {
        const Record& r = records[i];
        if ((r.status == kActive || r.status == kPerpetual) && calendar::day_of(r.date) > 0)
            marked[static_cast<std::size_t>(calendar::day_of(r.date))] = true;
    }
    return marked;
}

}  // namespace

// Returns the week row of the month's last day, 4 to 6, which move_in_calendar needs to wrap up
// and down.
int MonthCalendar::draw_the_calendar() {
    const calendar::ViewedDate& viewed = m_desk.viewed;
    m_con.new_page();
    const std::string_view name = calendar::month_name(viewed.month);
    // The 6 is for the comma, the space and the four digits of the year: March gives (40 - 11) / 2
    // = 14.
    m_con.go_to_in_window((40 - (static_cast<int>(name.size()) + 6)) / 2, 0);
    m_con.print_string(name);
    m_con.print_comma();
    m_con.print_string(std::to_string(viewed.year));
    for (int d = 0; d < 7; ++d) {
        m_con.go_to_in_window(d * 5, 2);
        m_con.print_string(calendar::weekday_abbreviation(d));
    }
    const int first = calendar::first_weekday(viewed);
    const int length = calendar::month_length(viewed);
    int week_rows = 0;
    const std::array<bool, 32> marked = days_with_active_items(m_desk.month.records());
    for (int day = 1; day <= length; ++day) {
        const Cell c = calendar_cell(first, day);
        m_con.go_to_in_window(cell_column(c), cell_line(c));
        m_con.print_string(calendar::format_right_aligned(day, 2));
        if (m_desk.day_marks && marked[static_cast<std::size_t>(day)]) m_con.put_character(kDayMark);
        week_rows = c.week_row;
    }
    return week_rows;
}

// Rewrites only the two cells of the number, so a day mark to its right stays.
void MonthCalendar::draw_calendar_day(bool highlighted) {
    const calendar::ViewedDate& viewed = m_desk.viewed;
    const Cell c = calendar_cell(calendar::first_weekday(viewed), viewed.day);
    m_con.go_to_in_window(cell_column(c), cell_line(c));
    m_con.blank_cells(2);
    if (highlighted) m_con.highlight_on();
    m_con.print_string(calendar::format_right_aligned(viewed.day, 2));
    m_con.highlight_off();
}

// Steps the grid cell and the day number together, wrapping within the column or the week row, and
// repeats the key while the cell holds no day of the month. In March 1985, Up from Friday the 1st
// goes to row 6 with d = 36, then to row 5 with 29. The loop ends because at worst it comes round
// to the day it started from.
void MonthCalendar::move_in_calendar(int key, int week_rows) {
    calendar::ViewedDate& viewed = m_desk.viewed;
    // Must come before viewed.day changes, as it draws the day that field names; open highlights
    // the new one.
    draw_calendar_day(false);
    const int length = calendar::month_length(viewed);
    Cell c = calendar_cell(calendar::first_weekday(viewed), viewed.day);
    int d = viewed.day;
    do {
        switch (key) {
        case key::kUp:
            if (--c.week_row >= 1)
                d -= 7;
            else
                c.week_row = week_rows, d += 7 * (week_rows - 1);
            break;
        case key::kDown:
            if (++c.week_row <= week_rows)
                d += 7;
            else
                c.week_row = 1, d -= 7 * (week_rows - 1);
            break;
        case key::kLeft:
            if (--c.column >= 1)
                d -= 1;
            else
                c.column = 7, d += 6;
            break;
        // Right is the default, and act_on_key passes Tab on as Right.
        default:
            if (++c.column <= 7)
                d += 1;
            else
                c.column = 1, d -= 6;
            break;
        }
    } while (d < 1 || d > length);
    viewed.day = d;
}

void MonthCalendar::open() {
    calendar::ViewedDate& viewed = m_desk.viewed;
    m_desk.load_viewed_month();
    for (;;) {
        m_con.set_legend_line2("                              F8-List  ");
        // Another screen may have left a day that this month lacks: 31 becomes 30 in April.
        viewed.day = std::clamp(viewed.day, 1, calendar::month_length(viewed));
        const int week_rows = draw_the_calendar();
        m_con.show_legends(0);
        // Arrow keys redraw just the two days concerned. The whole calendar is drawn again only
        // when act_on_key sets redraw, as it does after a report.
        for (bool redraw = false; !redraw;) {
            draw_calendar_day(true);
            m_con.clear_bottom_prompt_line();
            m_con.print_string("Select Day >> ");
            const int k = m_con.read_key();
            m_con.clear_bottom_prompt_line();
            if (!act_on_key(k, week_rows, redraw)) return;
        }
    }
}

// Returns false when the screen is to be left, and true to wait for another key.
bool MonthCalendar::act_on_key(int k, int week_rows, bool& redraw) {
    calendar::ViewedDate& viewed = m_desk.viewed;
    if (const auto leaving = console::leaving_key(k, console::Module::kAppointments,
                                                  console::book_screen(console::SubScreen::kMonthSelection))) {
        m_desk.ctx.navigator.follow(*leaving);
        return false;
    }
    switch (k) {
    case key::kUp:
    case key::kDown:
    case key::kLeft: move_in_calendar(k, week_rows); return true;
    case key::kRight:
    case key::kTab: move_in_calendar(key::kRight, week_rows); return true;
    case key::kEnter:
        // Clears the place left from an earlier day, so that the list opens at the chosen day's
        // first item.
        m_desk.day_place = {};
        m_desk.go(console::SubScreen::kDayList);
        return false;
    case '+':
        // The viewed date must move first, because switch_loaded_month loads the month it names.
        // Going on starts at the 1st and going back at the last day, so the selection runs on from
        // the neighbouring month.
        calendar::step_month(viewed, viewed.month + 1);
        viewed.day = 1;
        m_desk.switch_loaded_month();
        return false;
    case '-':
        calendar::step_month(viewed, viewed.month - 1);
        // Asked after the step, so this is the length of the month just reached.
        viewed.day = calendar::month_length(viewed);
        m_desk.switch_loaded_month();
        return false;
    case key::kF8:
        m_con.show_legends(8);
        m_report.dialog();
        m_report.run();
        redraw = true;
        return true;
    default: return true;
    }
}

}  // namespace kelm::accountant::screens
