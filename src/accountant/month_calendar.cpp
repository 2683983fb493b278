// The month calendar: the viewed month as a page of week rows under weekday
// headings, with the viewed day highlighted.
#include "accountant/accountant.h"
#include "calendar/fields.h"
#include "platform/keys.h"

namespace kelm::accountant {

namespace {

// A day's place in the page grid. The row can be 6 because a 31-day month starting on a Friday or
// Saturday, or a 30-day one starting on a Saturday, spills into a sixth week.
struct Cell {
    int column;    // 1..7, Sunday..Saturday
    int week_row;  // 1..6
};

// Needs first_weekday as 0..6 from Sunday and day from 1. With first_weekday 5 and day 10, k is 5
// + 2 = 7, so the column wraps to 1 and the carry makes the row 1 + 1 + 1 = 3.
Cell calendar_cell(int first_weekday, int day) {
    const int k = first_weekday + (day - 1) % 7;
    return {k % 7 + 1, (day - 1) / 7 + 1 + (k > 6 ? 1 : 0)};
}

int cell_column(const Cell& c) { return (c.column - 1) * 5 + 2; }
int cell_line(const Cell& c) { return 4 + (c.week_row - 1) * ((25 - 4) / 6); }

}  // namespace

// Title, weekday headings and the day numbers; returns the number of week rows.
int Accountant::draw_the_calendar() {
    m_con.new_page();
    const std::string_view name = calendar::month_name(m_viewed.month);
    // The 6 covers the comma and the year; "March" is 11 cells wide and starts at column 14.
    m_con.go_to_in_window((40 - (static_cast<int>(name.size()) + 6)) / 2, 0);
    m_con.print_string(name);
    m_con.print_comma();
    m_con.print_string(std::to_string(m_viewed.year));
    for (int d = 0; d < 7; ++d) {
        m_con.go_to_in_window(d * 5, 2);
        m_con.print_string(calendar::weekday_abbreviation(d));
    }
    const int first = calendar::first_weekday(m_viewed);
    const int length = calendar::month_length(m_viewed);
    int week_rows = 0;
    for (int day = 1; day <= length; ++day) {
        const Cell c = calendar_cell(first, day);
        m_con.go_to_in_window(cell_column(c), cell_line(c));
        m_con.print_string(calendar::format_right_aligned(day, 2));
        // Ends as the last day's row, which move_in_calendar needs for its vertical wrap.
        week_rows = c.week_row;
    }
    return week_rows;
}

// Redraws the viewed day's number, in the highlight colour or plainly.
void Accountant::draw_calendar_day(bool highlighted) {
    const Cell c = calendar_cell(calendar::first_weekday(m_viewed), m_viewed.day);
    m_con.go_to_in_window(cell_column(c), cell_line(c));
    m_con.blank_cells(2);
    if (highlighted) m_con.highlight_on();
    m_con.print_string(calendar::format_right_aligned(m_viewed.day, 2));
    m_con.highlight_off();
}

// Steps the highlight in the key's direction, wrapping within its column or
// week row and jumping over the blank cells.
void Accountant::move_in_calendar(int key, int week_rows) {
    // Must come before the day changes, since the drawing takes its cell from m_viewed.day.
    draw_calendar_day(false);
    const int length = calendar::month_length(m_viewed);
    Cell c = calendar_cell(calendar::first_weekday(m_viewed), m_viewed.day);
    int d = m_viewed.day;
    // c and d move together, and d outside the month means a blank cell, so the step repeats. In a
    // 31-day month starting on a Friday, Up from day 1 wraps to row 6 with d = 36, then goes on to
    // row 5 and day 29. The starting day lies on the same cycle, so the loop ends.
    do {
        switch (key) {
        case key::kUp:
            if (--c.week_row >= 1) d -= 7;
            else c.week_row = week_rows, d += 7 * (week_rows - 1);
            break;
        case key::kDown:
            if (++c.week_row <= week_rows) d += 7;
            else c.week_row = 1, d -= 7 * (week_rows - 1);
            break;
        case key::kLeft:
            if (--c.column >= 1) d -= 1;
            else c.column = 7, d += 6;
            break;
        default:
            if (++c.column <= 7) d += 1;
            else c.column = 1, d -= 6;
            break;
        }
    } while (d < 1 || d > length);
    m_viewed.day = d;
}

void Accountant::open_month_calendar() {
    if (m_loaded_key != m_viewed.year * 16 + m_viewed.month) switch_loaded_month();
    for (;;) {
        m_con.set_legend_line2("                              F8-List  ");
        // The cell arithmetic and the stepping loop rely on a day that exists in this month.
        if (m_viewed.day > calendar::month_length(m_viewed)) m_viewed.day = calendar::month_length(m_viewed);
        if (m_viewed.day < 1) m_viewed.day = 1;
        const int week_rows = draw_the_calendar();
        m_con.show_legends(0);
        for (bool redraw = false; !redraw;) {
            draw_calendar_day(true);
            m_con.clear_bottom_prompt_line();
            m_con.print_string("Select Day >> ");
            const int k = m_con.read_key();
            m_con.clear_bottom_prompt_line();
            if (const auto leaving = console::leaving_key(k, console::Module::kAppointments,
                                                          console::book_screen(console::SubScreen::kMonthSelection)))
                return m_ctx.navigator.follow(*leaving);
            switch (k) {
            case key::kUp: case key::kDown: case key::kLeft: move_in_calendar(k, week_rows); break;
            case key::kRight: case key::kTab: move_in_calendar(key::kRight, week_rows); break;
            case key::kEnter:
                // The day list opens at its first item instead of the place kept from another day.
                m_day_place = {};
                return m_ctx.navigator.module_switch(console::book_screen(console::SubScreen::kDayList));
            // Both month keys return without a module switch. step_month gets 13 after December
            // and 0 before January.
            case '+':
                step_month(m_viewed.month + 1);
                m_viewed.day = 1;
                return switch_loaded_month();
            case '-':
                step_month(m_viewed.month - 1);
                // Read after the step, so that the length is that of the month being entered.
                m_viewed.day = calendar::month_length(m_viewed);
                return switch_loaded_month();
            case key::kF8:
                m_con.show_legends(8);
                report_dialog();
                run_report();
                // Leaves the inner loop, so the legend line is set and the calendar drawn again
                // after the report.
                redraw = true;
                break;
            default: break;
            }
        }
    }
}

}  // namespace kelm::accountant
