// SPDX-License-Identifier: MIT
#include "screens/rolodisk/card_window.h"

#include <cstdint>

#include "model/rolodisk/card_store.h"

namespace kelm::rolodisk::screens {

void show_card_form(console::Console& con, const CardForm& form) {
    for (int field = kFieldCount - 1; field >= 0; --field) {
        con.clear_window_line(field);
        for (char c : field_of(form, field)) put_form_character(con, c, false);
    }
}

void put_form_character(console::Console& con, char c, bool highlighted) {
    const auto byte = static_cast<std::uint8_t>(c);
    if (byte >= 32) {
        if (highlighted) con.highlight_on();
        con.put_character(byte);
        con.highlight_off();
        return;
    }
    // Line feed, return, backspace and bell would move the cursor or ring: write
    // the glyph into the cell instead, in the colour a cleared cell has.
    const std::uint8_t saved = con.current_colour();
    con.set_current_colour(highlighted ? con.highlight_colour() : con.settings().module_colour(con.current_module()));
    con.repeat_character(byte, 1);
    con.set_current_colour(saved);
    const platform::Position at = con.cursor();
    con.go_to(at.col + 1, at.row);
}

}  // namespace kelm::rolodisk::screens
