// SPDX-License-Identifier: MIT
// The Note Pad screen: the 15 text rows of the notepad with the edit line
// under the cursor, its keys, F2's named notepads, F7's card copy and F8's
// listing dialogue. The text and the edit line belong to the Notepad.
#pragma once

#include <cstdint>
#include <string_view>

#include "console/console.h"
#include "console/navigator.h"
#include "model/notepad/notepad.h"
#include "model/rolodisk/card_form.h"

namespace kelm::notepad::screens {

class Editor {
public:
    // card: the Rolodisk's card form, which F7 copies.
    Editor(console::ScreenContext& ctx, Notepad& notepad, const rolodisk::CardForm& card);

    // Draws the 15 text rows from the top line (the first display at start-up).
    void draw_window();
    // The Note Pad screen: runs until a key leaves it.
    void open();

private:
    enum class Next { kStay, kLeave };

    // The stores with their messages, and named notepads.
    bool store_edit_line();
    void store_before_leaving();
    bool edit_line_may_grow_to(int length);
    void show_message(std::string_view text);
    Next switch_notepad();

    // editor.cpp: the keys.
    Next act_on_key(int key);
    void show_cursor_mark();
    void take_mark_away();
    void line_up();
    void line_down();
    void page_up();
    void page_down();
    void insert_line();
    void delete_line();
    Next copy_card();
    void insert_blank();
    void delete_character();
    void type_character(std::uint8_t c);
    void carry_word();
    void step_down_a_row();
    void scroll_text_rows(int first, int count, bool up);
    void print_edit_line(int from);

    // listing.cpp: F8's questions and the marked range.
    void listing();
    void mark_and_print();
    void print_range(int first_line, int last_line);
    bool ask_expanded();

    console::ScreenContext& m_ctx;
    console::Console& m_con;
    Notepad& m_notepad;
    NotepadBuffer& m_buffer;
    const rolodisk::CardForm& m_card;
    // The cursor: the window row of the edit line and the column in it.
    int m_row = 0;
    int m_col = 0;
};

}  // namespace kelm::notepad::screens
