// The Rolodisk listings: every card, eight to a page with a heading, or the
// shown card alone, printed through the console's print mode.
#include "calendar/dates.h"
#include "calendar/fields.h"
#include "rolodisk/rolodisk.h"

namespace kelm::rolodisk {

namespace {
constexpr int kCardsPerPage = 8;
}  // namespace

void Rolodisk::listing() {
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
void Rolodisk::full_listing() {
    int count = 0;
    int page = 0;
    for (m_store.first(); !m_store.at_terminator(); m_store.step()) {
        load_card_form();
        show_card_form();
        m_con.set_print_mode(true);
        if (count++ % kCardsPerPage == 0) {
            if (page++ != 0) m_con.new_page();
            print_heading(page);
        }
        m_con.new_line();
        print_current_card();
        m_con.new_line();
        m_con.set_print_mode(false);
    }
    m_store.first();
}

void Rolodisk::print_current_card() {
    for (char c : m_store.current_text()) m_con.put_character(static_cast<std::uint8_t>(c));
}

void Rolodisk::print_heading(int page) {
    m_con.print_page_heading("The Kelm Rolodisk Listing\n  Printed on ", m_ctx.navigator.today(), page);
    m_con.print_string("\n\n");
}

}  // namespace kelm::rolodisk
