// The notepad: 40-column lines held in one buffer as NUL-terminated strings,
// the edit line taken out under the cursor, named notepads (NAME.NP), the
// Note Pad editor screen and its listings.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "model/notepad/buffer.h"
#include "rolodisk/rolodisk.h"
#include "console/console.h"
#include "console/navigator.h"
#include "storage/storage.h"

namespace kelm::notepad {

inline constexpr std::string_view kDefaultName = "NOTES   NP ";

class NotePad {
public:
    // capacity: the notepad buffer's size S in bytes.
    NotePad(console::ScreenContext& ctx, std::size_t capacity, const rolodisk::CardForm& card);

    // --- used by the shell --------------------------------------------------
    // Fills the buffer from the current notepad's file; positions and cursor to the start.
    void load_notepad();
    void save_notepad();
    // Draws the 15 text rows from the top line (the first display at start-up).
    void draw_window();
    // The Note Pad screen: runs until a key leaves it.
    void open();
    // Stores the edit line when it is out of the buffer; never waits for a key.
    void put_back();
    std::size_t capacity() const { return m_buffer.capacity(); }

private:
    enum class Next { kStay, kLeave };

    // notepad.cpp: the buffer operations with their messages, named notepads.
    void fetch_edit_line();
    bool store_edit_line();
    bool store_before_leaving();
    void show_message(std::string_view text);
    Next switch_notepad();

    // editor.cpp: the screen and its keys.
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

    // listing.cpp: the printouts of F8.
    void listing();
    void mark_and_print();
    void print_range(int first_line, int last_line);
    void paged_print();
    void plain_print(std::size_t from, std::size_t to);
    void expanded_print(std::size_t from, std::size_t to);
    bool ask_expanded();

    console::ScreenContext& m_ctx;
    console::Console& m_con;
    const rolodisk::CardForm& m_card;
    NotepadBuffer m_buffer;
    std::string m_name{kDefaultName};
    int m_row = 0;
    int m_col = 0;
    // The edit line is out of the buffer (the screen is active).
    bool m_edit_out = false;
};

}  // namespace kelm::notepad
