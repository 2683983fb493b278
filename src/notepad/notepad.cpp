#include "notepad/notepad.h"

namespace kelm::notepad {

NotePad::NotePad(console::ScreenContext& ctx, std::size_t capacity, const rolodisk::CardForm& card)
    : m_ctx(ctx), m_con(ctx.console), m_card(card), m_buffer(capacity) {}

void NotePad::load_notepad() {
    m_buffer.clear();
    m_ctx.storage.load_file(m_name, m_buffer.load_area());
    m_buffer.adopt_loaded_text();
    m_row = 0;
    m_col = 0;
    m_edit_out = false;
}

void NotePad::save_notepad() { m_ctx.storage.save_file(m_name, m_buffer.file_image()); }

void NotePad::draw_window() {
    std::size_t pos = m_buffer.top();
    for (int row = 0; row < 15; ++row) {
        m_con.clear_window_line(row);
        if (m_buffer.at_terminator(pos)) continue;
        m_con.print_string(m_buffer.line_at(pos));
        pos = m_buffer.next_line(pos);
    }
}

void NotePad::put_back() {
    if (!m_edit_out) return;
    if (!m_buffer.store_edit_line_in_reserve()) m_buffer.store_edit_line_at_any_cost();
    m_edit_out = false;
}

void NotePad::fetch_edit_line() {
    m_buffer.fetch_edit_line();
    m_edit_out = true;
}

// Stores the edit line, showing why when the notepad is full or nearly so.
bool NotePad::store_edit_line() {
    switch (m_buffer.store_edit_line()) {
    case NotepadBuffer::Store::kRefused:
        show_message("Notepad FULL!");
        return false;
    case NotepadBuffer::Store::kStoredAlmostFull:
        show_message("Notepad Almost Full! - Delete Waste");
        break;
    case NotepadBuffer::Store::kStored:
        break;
    }
    m_edit_out = false;
    return true;
}

// The store made before the screen is left: a line that the margin refuses goes
// into the reserve, so that leaving never drops it and never traps the user.
bool NotePad::store_before_leaving() {
    if (!m_edit_out || store_edit_line()) return true;
    if (!m_buffer.store_edit_line_in_reserve()) return false;
    m_edit_out = false;
    return true;
}

void NotePad::show_message(std::string_view text) {
    m_con.clear_window_line(15);
    m_con.print_string(text);
}

// F2: saves this notepad and loads the one whose name is typed. An empty answer
// keeps the edit line where it is and the screen as it was.
NotePad::Next NotePad::switch_notepad() {
    show_message("Notepad name (");
    m_con.print_string(m_name);
    m_con.print_string(") >> ");
    const std::string typed = m_con.read_field(9);
    if (typed.empty()) {
        m_con.draw_frame();
        return Next::kStay;
    }
    if (!store_before_leaving()) return Next::kStay;
    save_notepad();
    std::string name(8, ' ');
    for (std::size_t i = 0; i < typed.size() && typed[i] != '.' && typed[i] != ' '; ++i) name[i] = typed[i];
    m_name = name + "NP ";
    load_notepad();
    m_con.draw_frame();
    return Next::kLeave;
}

}  // namespace kelm::notepad
