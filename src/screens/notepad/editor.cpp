// SPDX-License-Identifier: MIT
// The Note Pad screen: 15 rows of the text with the edit line under the cursor,
// overwrite typing with a word carried at the right edge, line insertion and
// deletion, the card copy, and the keys that move and leave. Moves by one line
// scroll only the rows that move and draw the one row that comes into view.
#include "screens/notepad/editor.h"

#include <algorithm>
#include <string>

#include "platform/keys.h"

namespace kelm::notepad::screens {

namespace {

constexpr std::string_view kLegend = "F5-InsLn  F6-DelLn  F7-Copy   F8-List  ";
constexpr int kWidth = NotepadBuffer::kLineWidth;
constexpr int kLastRow = 14;
// A word at the right edge is carried when a blank stands in these columns.
constexpr int kCarryFrom = 38;
constexpr int kCarryTo = 25;

bool is_letter(std::uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

Editor::Editor(console::ScreenContext& ctx, Notepad& notepad, const rolodisk::CardForm& card)
    : m_ctx(ctx), m_con(ctx.console), m_notepad(notepad), m_buffer(notepad.buffer()), m_card(card) {}

void Editor::draw_window() {
    std::size_t pos = m_buffer.top();
    for (int row = 0; row < 15; ++row) {
        m_con.clear_window_line(row);
        if (m_buffer.at_terminator(pos)) continue;
        m_con.print_string(m_buffer.line_at(pos));
        pos = m_buffer.next_line(pos);
    }
}

void Editor::open() {
    m_con.set_legend_line2(kLegend);
    m_con.show_legends(0);
    draw_window();
    m_notepad.fetch_edit_line();
    for (;;) {
        if (m_col == kWidth) {
            m_col = 0;
            line_down();
        }
        show_cursor_mark();
        const int key = m_con.wait_for_key();
        take_mark_away();
        if (act_on_key(key) == Next::kLeave) return;
    }
}

Editor::Next Editor::act_on_key(int key) {
    if (const auto leaving = console::leaving_key(key, console::Module::kNotePad, console::kFunctionMenu)) {
        store_before_leaving();
        m_ctx.navigator.follow(*leaving);
        return Next::kLeave;
    }
    switch (key) {
    case key::kF2: return switch_notepad();
    case key::kF5: insert_line(); break;
    case key::kF6: delete_line(); break;
    case key::kF7: return copy_card();
    case key::kF8:
        listing();
        if (m_notepad.edit_line_out()) return Next::kStay;
        m_con.draw_frame();
        m_con.dim_window();
        return Next::kLeave;
    case key::kHome:
    case key::kEnd: {
        if (!store_edit_line()) break;
        const std::size_t pos = key == key::kHome ? 0 : m_buffer.last_line();
        m_buffer.set_current(pos);
        m_buffer.set_top(pos);
        m_row = 0;
        return Next::kLeave;
    }
    case key::kPgUp: page_up(); break;
    case key::kPgDn: page_down(); break;
    case key::kUp: line_up(); break;
    case key::kDown: line_down(); break;
    case key::kEnter:
        m_col = 0;
        line_down();
        break;
    case key::kRight: m_col = (m_col + 1) % kWidth; break;
    case key::kLeft:
    case key::kBackspace: m_col = (m_col + kWidth - 1) % kWidth; break;
    case key::kTab:
        if (m_col < 35) m_col = (m_col + 5) / 5 * 5;
        break;
    case key::kIns: insert_blank(); break;
    case key::kDel: delete_character(); break;
    default:
        // A key without a character that has no use here types nothing.
        if (!key::is_special(key) && key >= 32) type_character(static_cast<std::uint8_t>(key));
    }
    return Next::kStay;
}

// Stores the edit line, showing why when the notepad is full or nearly so.
bool Editor::store_edit_line() {
    switch (m_notepad.store_edit_line()) {
    case NotepadBuffer::Store::kRefused: show_message("Notepad FULL!"); return false;
    case NotepadBuffer::Store::kStoredAlmostFull: show_message("Notepad Almost Full! - Delete Waste"); break;
    case NotepadBuffer::Store::kStored: break;
    }
    return true;
}

// The store made before the screen is left: a line that the margin refuses goes
// back past it, so that leaving never drops it and never traps the user.
void Editor::store_before_leaving() {
    if (m_notepad.edit_line_out() && !m_notepad.only_a_blank_line()) store_edit_line();
    m_notepad.put_back();
}

// A line may grow only as far as it can still go back whole.
bool Editor::edit_line_may_grow_to(int length) {
    if (m_buffer.edit_line_fits(length)) return true;
    show_message("Notepad FULL!");
    return false;
}

void Editor::show_message(std::string_view text) {
    m_con.clear_window_line(15);
    m_con.print_string(text);
}

// F2: saves this notepad and loads the one whose name is typed. An empty answer
// keeps the edit line where it is and the screen as it was.
Editor::Next Editor::switch_notepad() {
    show_message("Notepad name (");
    m_con.print_string(m_notepad.name());
    m_con.print_string(") >> ");
    const std::string typed = m_con.read_field(9);
    if (typed.empty()) {
        m_con.draw_frame();
        return Next::kStay;
    }
    store_before_leaving();
    m_notepad.save(m_ctx.storage);
    m_notepad.rename(typed);
    m_notepad.load(m_ctx.storage);
    m_row = 0;
    m_col = 0;
    m_con.draw_frame();
    return Next::kLeave;
}

// The cursor is the character under it in the highlight colour.
void Editor::show_cursor_mark() {
    m_con.go_to_in_window(m_col, m_row);
    m_con.highlight_on();
    m_con.put_character(m_buffer.edit_line()[m_col]);
    m_con.highlight_off();
    m_con.go_to_in_window(m_col, m_row);
}

void Editor::take_mark_away() {
    m_con.blank_cells(1);
    m_con.put_character(m_buffer.edit_line()[m_col]);
    m_con.go_to_in_window(m_col, m_row);
}

void Editor::scroll_text_rows(int first, int count, bool up) {
    if (count < 2) return;
    m_con.scroll_window(0, first, kWidth - 1, first + count - 1, up);
}

void Editor::print_edit_line(int from) {
    m_con.go_to_in_window(from, m_row);
    const auto& line = m_buffer.edit_line();
    for (int col = from; col < kWidth; ++col) m_con.put_character(line[col]);
}

// A refused store leaves the cursor on its line, as it does for every move.
void Editor::line_up() {
    if (m_buffer.current() == 0 || !store_edit_line()) return;
    m_buffer.set_current(m_buffer.previous_line(m_buffer.current()));
    if (m_row == 0) {
        m_buffer.set_top(m_buffer.current());
        scroll_text_rows(0, 15, false);
        m_con.go_to_in_window(0, 0);
        m_con.print_string(m_buffer.line_at(m_buffer.current()));
    } else {
        --m_row;
    }
    m_notepad.fetch_edit_line();
}

void Editor::line_down() {
    if (!store_edit_line()) return;
    m_buffer.set_current(m_buffer.next_line(m_buffer.current()));
    step_down_a_row();
    m_notepad.fetch_edit_line();
}

// The cursor row moves down; on the last row the window scrolls up instead and
// the line at the current position comes into view there.
void Editor::step_down_a_row() {
    if (m_row < kLastRow) {
        ++m_row;
        return;
    }
    m_buffer.set_top(m_buffer.next_line(m_buffer.top()));
    scroll_text_rows(0, 15, true);
    m_con.clear_window_line(kLastRow);
    m_con.print_string(m_buffer.line_at(m_buffer.current()));
}

void Editor::page_up() {
    if (m_buffer.current() == 0 || !store_edit_line()) return;
    std::size_t top = m_buffer.top();
    int back = 0;
    while (back < kLastRow && top > 0) {
        top = m_buffer.previous_line(top);
        ++back;
    }
    if (back < kLastRow) {
        m_buffer.set_top(0);
        m_buffer.set_current(0);
        m_row = 0;
        m_col = 0;
    } else {
        m_buffer.set_top(top);
        std::size_t pos = top;
        for (int row = 0; row < m_row; ++row) pos = m_buffer.next_line(pos);
        m_buffer.set_current(pos);
    }
    draw_window();
    m_notepad.fetch_edit_line();
}

void Editor::page_down() {
    if (!store_edit_line()) return;
    for (int i = 0; i < kLastRow; ++i) {
        const std::size_t before = m_buffer.current();
        m_buffer.set_current(m_buffer.next_line(before));
        m_buffer.set_top(m_buffer.next_line(m_buffer.top()));
        if (m_buffer.at_terminator(m_buffer.current())) {
            m_buffer.set_current(before);
            m_buffer.set_top(before);
            m_row = 0;
            break;
        }
    }
    draw_window();
    m_notepad.fetch_edit_line();
}

// F5: a blank line opens in front of the cursor line, which moves down a row.
void Editor::insert_line() {
    if (!store_edit_line()) return;
    m_notepad.open_blank_edit_line();
    scroll_text_rows(m_row, 15 - m_row, false);
    m_con.clear_window_line(m_row);
    print_edit_line(0);
}

// F6: the cursor line (which is out of the buffer) is dropped; the next comes up.
void Editor::delete_line() {
    scroll_text_rows(m_row, 15 - m_row, true);
    std::size_t pos = m_buffer.current();
    for (int i = 0; i < kLastRow - m_row && !m_buffer.at_terminator(pos); ++i) pos = m_buffer.next_line(pos);
    m_con.clear_window_line(kLastRow);
    m_con.print_string(m_buffer.line_at(pos));
    const bool was_almost_full = m_buffer.almost_full();
    m_notepad.fetch_edit_line();
    if (was_almost_full && !m_buffer.almost_full()) m_con.draw_frame();
}

// F7: the Rolodisk's card becomes six lines in front of the cursor line: the
// name, then the other fields indented by one blank.
Editor::Next Editor::copy_card() {
    if (!store_edit_line()) return Next::kStay;
    for (int field = 5; field >= 0; --field) {
        m_notepad.open_blank_edit_line();
        auto& line = m_buffer.edit_line();
        const int from = field == 0 ? 0 : 1;
        for (int i = 0; i < 25; ++i) {
            const auto c = static_cast<std::uint8_t>(m_card[field][i]);
            line[from + i] = c < 32 ? ' ' : c;
        }
        if (!store_edit_line()) {
            m_notepad.drop_edit_line();  // the rest of the card is not copied
            break;
        }
    }
    return Next::kLeave;
}

// A line whose last column holds a character has no room for a blank: the
// bell, and the line stays as it is.
void Editor::insert_blank() {
    if (m_buffer.edit_line()[kWidth - 1] != ' ') {
        m_con.put_character(7);
        return;
    }
    const int length = m_buffer.trimmed_length();
    if (m_col < length && !edit_line_may_grow_to(std::min(length + 1, kWidth))) return;
    m_buffer.insert_blank(m_col);
    print_edit_line(m_col);
}

void Editor::delete_character() {
    m_buffer.delete_character(m_col);
    print_edit_line(m_col);
}

// Overwrites the character under the cursor; a letter typed into the last
// column may carry its word to a new line.
void Editor::type_character(std::uint8_t c) {
    if (c != ' ' && !edit_line_may_grow_to(std::max(m_buffer.trimmed_length(), m_col + 1))) return;
    m_buffer.edit_line()[m_col] = c;
    m_con.put_character(c);
    ++m_col;
    if (m_col == kWidth && is_letter(c)) carry_word();
}

// The word after the last blank of columns 25..38 moves to a new line below.
// When the notepad is too full to store the line nothing is carried, so the
// word is never lost; the next key then meets the full notepad.
void Editor::carry_word() {
    auto& line = m_buffer.edit_line();
    int blank = kCarryFrom;
    while (blank >= kCarryTo && line[blank] != ' ') --blank;
    if (blank < kCarryTo || m_buffer.store_refused()) return;
    const int length = kWidth - 1 - blank;
    std::array<std::uint8_t, kWidth> word{};
    std::copy_n(line.begin() + blank + 1, length, word.begin());
    std::fill(line.begin() + blank, line.begin() + kWidth, ' ');
    m_con.clear_window_line(m_row);
    print_edit_line(0);
    if (!store_edit_line()) return;
    m_buffer.set_current(m_buffer.next_line(m_buffer.current()));
    step_down_a_row();
    m_notepad.open_blank_edit_line();
    std::copy_n(word.begin(), length, line.begin());
    m_col = length;
    scroll_text_rows(m_row, 15 - m_row, false);
    m_con.clear_window_line(m_row);
    print_edit_line(0);
}

}  // namespace kelm::notepad::screens
