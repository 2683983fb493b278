// SPDX-License-Identifier: MIT
// The card editor of Add and Change: a cursor mark over the six fields of the
// form, typing over, Ins and Del within a field, until Esc.
#pragma once

#include "console/console.h"
#include "model/rolodisk/card_form.h"

namespace kelm::rolodisk::screens {

class CardEditor {
public:
    CardEditor(console::Console& con, CardForm& form) : m_con(con), m_form(form) {}

    // Edits the form from the start of the name until Esc.
    void run();

private:
    // Acts on one key; false on Esc.
    bool act_on_key(int key);
    void show_field_from(int field, int column);

    console::Console& m_con;
    CardForm& m_form;
    int m_field = 0;
    int m_column = 0;
};

}  // namespace kelm::rolodisk::screens
