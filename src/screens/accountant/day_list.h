// SPDX-License-Identifier: MIT
// The day list: the viewed day's items (and, up to today, the month's
// unfinished obligations of earlier days), seven to a page, with adding,
// changing, deleting, completing, stepping through the days and the daily
// printout. While it runs the day's items are out of the month book.
#pragma once

#include "screens/accountant/desk.h"
#include "screens/accountant/entry_form.h"

namespace kelm::accountant::screens {

class DayList {
public:
    DayList(BookDesk& desk, EntryForm& form) : m_desk(desk), m_con(desk.con), m_form(form) {}

    void open();

private:
    using Step = ListStep;

    // The whole window: the date, the column headings and the page from its top.
    void draw();
    void draw_row(int row, bool cursor);
    // Time, amount and tax mark, kind, personal or business: the first line of
    // a row and of a printed item; on the cursor row the selected field highlighted.
    void print_item_columns(const Record& r, bool cursor);
    void print_title();
    Step act_on_key(int key);
    // Leaves for the next or the previous day, or at the month's end for the calendar.
    Step step_day(int delta);
    Record* item_under_cursor();
    void complete_item();
    void change_item();
    void delete_item();
    void add_item();
    void daily_printout();

    BookDesk& m_desk;
    console::Console& m_con;
    EntryForm& m_form;
};

}  // namespace kelm::accountant::screens
