// SPDX-License-Identifier: MIT
#include "screens/rolodisk/card_editor.h"

#include <algorithm>

#include "model/rolodisk/card_store.h"
#include "platform/keys.h"
#include "screens/rolodisk/card_window.h"

namespace kelm::rolodisk::screens {

// Each turn first brings the mark back into range, since act_on_key lets m_field and m_column run
// past their ends. The key handlers can therefore count on a valid cell, and on the cursor
// standing at it.
void CardEditor::run() {
    m_field = 0;
    m_column = 0;
    for (;;) {
        m_field %= kFieldCount;
        m_column %= kFieldWidth;
        const char under = m_form[m_field][m_column];
        m_con.go_to_in_window(m_column, m_field);
        put_form_character(m_con, under, true);
        m_con.go_to_in_window(m_column, m_field);
        const int key = m_con.wait_for_key();
        // The highlighted cell is blanked and drawn plain before the key acts, so no mark stays
        // behind when the cursor moves or Esc ends the loop.
        m_con.blank_cells(1);
        put_form_character(m_con, under, false);
        m_con.go_to_in_window(m_column, m_field);
        if (!act_on_key(key)) return;
    }
}

bool CardEditor::act_on_key(int key) {
    auto& field = m_form[m_field];
    switch (key) {
    case key::kEsc: return false;
    // Adding kFieldCount - 1 steps back by one once run() takes the remainder: with six fields, 0
    // becomes 5. The index never goes negative.
    case key::kUp: m_field += kFieldCount - 1; break;
    case key::kDown: ++m_field; break;
    case key::kEnter:
        m_column = 0;
        ++m_field;
        break;
    case key::kLeft:
    case key::kBackspace: m_column += kFieldWidth - 1; break;
    case key::kRight: ++m_column; break;
    case key::kTab:
        // Tab stops stand every five columns up to 20: column 7 gives 12 / 5 * 5 = 10. From column
        // 20 on, Tab does nothing.
        if (m_column < 20) m_column = (m_column + 5) / 5 * 5;
        break;
    case key::kIns:
        // A field whose last column holds a character has no room for a blank.
        if (field[kFieldWidth - 1] != ' ') {
            m_con.put_character(7);
            break;
        }
        // Copying from the right end keeps the overlapping characters intact; the one overwritten
        // is the blank tested for above.
        std::copy_backward(field.begin() + m_column, field.begin() + kFieldWidth - 1, field.begin() + kFieldWidth);
        field[m_column] = ' ';
        show_field_from(m_field, m_column);
        break;
    case key::kDel:
        std::copy(field.begin() + m_column + 1, field.begin() + kFieldWidth, field.begin() + m_column);
        field[kFieldWidth - 1] = ' ';
        show_field_from(m_field, m_column);
        break;
    default:
        // A character is typed; a key without one and a control key type nothing.
        if (key::is_special(key) || key < 32) break;
        field[m_column] = static_cast<char>(key);
        put_form_character(m_con, field[m_column], false);
        // Typing past the last column goes on in the next field, and from the last field to the
        // first through run().
        if (++m_column == kFieldWidth) {
            m_column = 0;
            ++m_field;
        }
    }
    return true;
}

void CardEditor::show_field_from(int field, int column) {
    m_con.go_to_in_window(column, field);
    for (char c : field_of(m_form, field).substr(static_cast<std::size_t>(column))) put_form_character(m_con, c, false);
}

}  // namespace kelm::rolodisk::screens
