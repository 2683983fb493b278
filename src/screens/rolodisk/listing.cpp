// SPDX-License-Identifier: MIT
// The Rolodisk listings: every card, eight to a page with a heading, or the
// shown card alone, printed through the console's print mode.
#include "screens/rolodisk/card_screen.h"

namespace kelm::rolodisk::screens {

namespace {
constexpr int kCardsPerPage = 8;
}  // namespace

void CardScreen::listing() {
    m_con.show_legends(8);
    prompt("Full or Partial List >> ");
    if (m_con.read_key() == 'F') {
        full_listing();
    } else {
        m_con.set_print_mode(true);
        m_con.new_line();
        print_current_card();
        m_con.new_line();
        m_con.new_line();
        m_con.set_print_mode(false);
    }
    m_con.show_legends(0);
}

// The window follows the printing card by card.
void CardScreen::full_listing() {
    int count = 0;
    int page = 0;
    for (m_cards.first(); !m_cards.store().at_terminator(); m_cards.step()) {
        show_card_form();
        m_con.set_print_mode(true);
        if (count++ % kCardsPerPage == 0) {
            if (page++ != 0) m_con.new_page();
            print_heading(page);
        }
        m_con.new_line();
        print_current_card();
        m_con.new_line();
        m_con.pause_print_mode();
    }
    m_con.set_print_mode(false);
    m_cards.first();
}

void CardScreen::print_current_card() {
    for (char c : m_cards.store().current_text()) m_con.put_character(static_cast<std::uint8_t>(c));
}

void CardScreen::print_heading(int page) {
    m_con.print_page_heading("The Kelm Rolodisk Listing\n  Printed on ", m_ctx.navigator.today(), page);
    m_con.print_string("\n\n");
}

}  // namespace kelm::rolodisk::screens
