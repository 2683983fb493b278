// SPDX-License-Identifier: MIT
// The month calendar: the viewed month as a page of week rows under weekday
// headings, with the viewed day highlighted; F8 runs a report of the month.
#pragma once

#include "screens/accountant/desk.h"
#include "screens/accountant/report.h"

namespace kelm::accountant::screens {

class MonthCalendar {
public:
    MonthCalendar(BookDesk& desk, Report& report) : m_desk(desk), m_con(desk.con), m_report(report) {}

    void open();

private:
    // Title, weekday headings and the day numbers; returns the number of week rows.
    int draw_the_calendar();
    // Redraws the viewed day's number, in the highlight colour or plainly.
    void draw_calendar_day(bool highlighted);
    // Steps the highlight in the key's direction, wrapping within its column
    // or week row and jumping over the blank cells.
    void move_in_calendar(int key, int week_rows);
    // Acts on one key; false when the screen is left.
    bool act_on_key(int key, int week_rows, bool& redraw);

    BookDesk& m_desk;
    console::Console& m_con;
    Report& m_report;
};

}  // namespace kelm::accountant::screens
