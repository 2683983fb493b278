// SPDX-License-Identifier: MIT
// The perpetual list: the perpetual table sorted by recurrence and time, seven
// records a page, with add, change, delete and the printed list. Leaving it
// with Esc makes the loaded month's instances anew, so that changes show in
// the day list at once.
#pragma once

#include <span>

#include "screens/accountant/desk.h"
#include "screens/accountant/entry_form.h"

namespace kelm::accountant::screens {

class PerpetualList {
public:
    PerpetualList(BookDesk& desk, EntryForm& form) : m_desk(desk), m_con(desk.con), m_form(form) {}

    void open();

private:
    using Step = ListStep;

    void draw();
    Step act_on_key(int key);
    // The record under the cursor, or none on an empty list.
    Record* current();
    // F5: a new record behind the last one; false when the table is full.
    bool add();
    void change();
    Step delete_current();
    void print_list();

    BookDesk& m_desk;
    console::Console& m_con;
    EntryForm& m_form;
    calendar::ViewedDate m_saved_view;
};

// The printed list of perpetual records, fifty a page under numbered headings.
void print_perpetual_listing(console::Console& con, std::span<const Record> records, calendar::PackedDate today);

}  // namespace kelm::accountant::screens
