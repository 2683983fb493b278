// SPDX-License-Identifier: MIT
// The entry form: one prompt a field of an appointment record, in the prompt
// area of the window, and the day list's sequence of prompts for a new item.
#pragma once

#include "screens/accountant/desk.h"

namespace kelm::accountant::screens {

class EntryForm {
public:
    // The record's fields as the lists number them.
    enum Field { kRecurrenceField = 1, kTimeField, kAmountField, kKindField, kBusinessField, kDescriptionField };

    explicit EntryForm(BookDesk& desk) : m_desk(desk), m_con(desk.con) {}

    // Asks for one field of the record; the recurrence field returns the new
    // code, or 0 when none was chosen.
    int enter_field(Record& r, int field);
    // Time, amount unless switched off, kind unless a default is configured,
    // personal or business, description.
    void add_sequence(Record& r);

private:
    int enter_recurrence(Record& r);
    // The code of a typed recurrence kind and its day; 0 when none was given.
    int recurrence_code_for(int type);

    BookDesk& m_desk;
    console::Console& m_con;
};

}  // namespace kelm::accountant::screens
