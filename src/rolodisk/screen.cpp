// The Rolodisk screen: the card window, the command keys, and the card editor
// of Add and Change.
#include "platform/keys.h"
#include "rolodisk/rolodisk.h"

namespace kelm::rolodisk {

namespace {
constexpr std::string_view kLegend = "F5-Add    F6-Chng   F7-Del    F8-List  ";
}  // namespace

// Redraws the six rows from the bottom up. Each row is cleared first, and its characters then
// follow from where the clearing leaves the cursor.
void Rolodisk::show_card_form() {
    for (int field = kFieldCount - 1; field >= 0; --field) {
        m_con.clear_window_line(field);
        for (char c : field_of(m_form, field)) put_form_character(c, false);
    }
}

void Rolodisk::put_form_character(char c, bool highlighted) {
    // The cast keeps characters above 127 on the printable branch: byte 0xE9 gives 233 here, while
    // a signed char would give -23 and be taken for a control code.
    const auto byte = static_cast<std::uint8_t>(c);
    if (byte >= 32) {
        if (highlighted) m_con.highlight_on();
        m_con.put_character(byte);
        m_con.highlight_off();
        return;
    }
    // Line feed, return, backspace and bell would move the cursor or ring: write
    // the glyph into the cell instead, in the colour a cleared cell has.
    const std::uint8_t saved = m_con.current_colour();
    m_con.set_current_colour(highlighted ? m_con.highlight_colour()
                                         : m_con.settings().module_colour(m_con.current_module()));
    m_con.repeat_character(byte, 1);
    m_con.set_current_colour(saved);
    // Steps the cursor on by hand after the glyph, so that callers writing a run of characters get
    // one cell for each on either branch.
    const platform::Position at = m_con.cursor();
    m_con.go_to(at.col + 1, at.row);
}

void Rolodisk::open() {
    m_con.set_legend_line2(kLegend);
    m_con.show_legends(0);
    load_card_form();
    for (;;) {
        show_card_form();
        prompt("Rolodisk Function >> ");
        const int key = m_con.wait_for_key();
        m_con.clear_window_line(kPromptRow);
        if (!command(key)) return;
    }
}

// Leaving keys are tested before the screen's own. False makes open() return; F8 and Home do so
// too, but without giving the navigator a destination here.
bool Rolodisk::command(int key) {
    if (const auto leaving = console::leaving_key(key, console::Module::kRolodisk, console::kFunctionMenu)) {
        m_ctx.navigator.follow(*leaving);
        return false;
    }
    switch (key) {
    case key::kF5: add(); return true;
    case key::kF6: change(); return true;
    case key::kF7: delete_with_question(); return true;
    case key::kF8: listing(); return false;
    case key::kDown: case key::kPgDn: next_card(); return true;
    case key::kUp: case key::kPgUp: previous_card(); return true;
    case key::kHome: m_store.first(); return false;
    default:
        if ((key >= 'A' && key <= 'Z') || (key >= 'a' && key <= 'z')) search(key);
        return true;
    }
}

void Rolodisk::add() {
    clear_card_form(m_form);
    m_con.show_legends(5);
    // put_back() acts only while this is set, so it must be set before the editor starts waiting
    // for keys.
    m_editing = true;
    run_card_editor();
}

void Rolodisk::change() {
    m_con.show_legends(6);
    // delete_card() fills the form before removing the card, so the editor starts with the old
    // text. The returned copy lets finish_editing() restore the card if the edited one is refused;
    // an empty text leaves nothing to restore.
    std::string text = delete_card();
    if (!text.empty()) m_taken_out = std::move(text);
    m_editing = true;
    run_card_editor();
}

void Rolodisk::delete_with_question() {
    m_con.show_legends(7);
    prompt("Delete (Y/N) >> ");
    const int answer = m_con.read_key();
    m_con.show_legends(0);
    if (answer != 'Y') return;
    delete_card();
    // The form still holds the deleted card at this point; stepping back also reloads it from the
    // store.
    previous_card();
}

// --- the card editor ------------------------------------------------------------

void Rolodisk::run_card_editor() {
    show_card_form();
    m_field = 0;
    m_column = 0;
    prompt("Press ESC to store name.");
    for (;;) {
        // Wraps the position after the last key. Up from field 0 gives 5, and from field 3 gives
        // 8, which becomes 2; Left from column 0 gives 24.
        m_field %= kFieldCount;
        m_column %= kFieldWidth;
        const char under = m_form[m_field][m_column];
        m_con.go_to_in_window(m_column, m_field);
        put_form_character(under, true);
        m_con.go_to_in_window(m_column, m_field);
        const int key = m_con.wait_for_key();
        // The cell loses its highlight before the key acts, because editor_key() may move the
        // position. The cursor then returns to the cell, where a typed character is written.
        m_con.blank_cells(1);
        put_form_character(under, false);
        m_con.go_to_in_window(m_column, m_field);
        if (!editor_key(key)) break;
    }
    finish_editing(true);
    m_con.show_legends(0);
    m_ctx.navigator.module_switch({console::Module::kRolodisk, console::SubScreen::kFirst});
}

bool Rolodisk::editor_key(int key) {
    auto& field = m_form[m_field];
    switch (key) {
    case key::kEsc: return false;
    case key::kUp: m_field += kFieldCount - 1; break;
    case key::kDown: ++m_field; break;
    case key::kEnter: m_column = 0; ++m_field; break;
    case key::kLeft: case key::kBackspace: m_column += kFieldWidth - 1; break;
    case key::kRight: ++m_column; break;
    case key::kTab:
        // Moves to the next multiple of 5: column 7 gives 12 / 5 * 5 = 10, and column 10 gives 15.
        // From column 20 on, Tab does nothing.
        if (m_column < 20) m_column = (m_column + 5) / 5 * 5;
        break;
    case key::kIns:
        // Copies from the right end because the ranges overlap. The field's last character drops
        // out; at column 24 nothing moves and that cell is just blanked.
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
        if (key <= 0 || key > 255) break;
        field[m_column] = static_cast<char>(key);
        put_form_character(field[m_column], false);
        // Typing past the last column goes on in the next field; after the last field the editor
        // loop wraps to the first.
        if (++m_column == kFieldWidth) {
            m_column = 0;
            ++m_field;
        }
    }
    return true;
}

void Rolodisk::show_field_from(int field, int column) {
    m_con.go_to_in_window(column, field);
    for (char c : field_of(m_form, field).substr(column)) put_form_character(c, false);
}

}  // namespace kelm::rolodisk
