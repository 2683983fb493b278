// SPDX-License-Identifier: MIT
// The Rolodisk screen: the card window, the command keys, and Add and Change.
#include "screens/rolodisk/card_screen.h"

#include "platform/keys.h"
#include "screens/rolodisk/card_editor.h"
#include "screens/rolodisk/card_window.h"
#include "storage/storage.h"

namespace kelm::rolodisk::screens {

namespace {
constexpr std::string_view kLegend = "F5-Add    F6-Chng   F7-Del    F8-List  ";
}  // namespace

void CardScreen::show_card_form() { screens::show_card_form(m_con, m_cards.form()); }

// The form is loaded before the loop and drawn again on every turn, because a command may have
// changed the current card. The prompt row is cleared before the command runs, so that its own
// prompt starts on an empty row.
void CardScreen::open() {
    m_con.set_legend_line2(kLegend);
    m_con.show_legends(0);
    m_cards.load_form();
    for (;;) {
        show_card_form();
        prompt("Rolodisk Function >> ");
        const int key = m_con.wait_for_key();
        m_con.clear_window_line(kPromptRow);
        if (!command(key)) return;
    }
}

bool CardScreen::command(int key) {
    // Keys that leave the screen are tested first; the navigator is told where to go before false
    // ends the loop in open().
    if (const auto leaving = console::leaving_key(key, console::Module::kRolodisk, console::kFunctionMenu)) {
        m_ctx.navigator.follow(*leaving);
        return false;
    }
    switch (key) {
    case key::kF5: add(); return true;
    case key::kF6: change(); return true;
    case key::kF7: delete_with_question(); return true;
    case key::kF8: listing(); return false;
    case key::kDown:
    case key::kPgDn: m_cards.next(); return true;
    case key::kUp:
    case key::kPgUp: m_cards.previous(); return true;
    case key::kHome: m_cards.first(); return false;
    default:
        if ((key >= 'A' && key <= 'Z') || (key >= 'a' && key <= 'z')) m_cards.search(key);
        return true;
    }
}

void CardScreen::add() {
    m_cards.begin_add();
    m_con.show_legends(5);
    edit_card(std::nullopt);
}

void CardScreen::change() {
    m_con.show_legends(6);
    std::optional<std::string> before;
    // The old text is copied before editing starts, for edit_card to compare with the result. With
    // no current card it stays empty, as for an add.
    if (!m_cards.store().at_terminator()) before = std::string(m_cards.store().current_text());
    m_cards.begin_change();
    edit_card(before);
}

// A full store is reported once the editor has ended, before the legends go back.
void CardScreen::edit_card(const std::optional<std::string>& before) {
    show_card_form();
    prompt("Press ESC to store name.");
    // The editor changes the CardFile's own form in place, so finish_editing takes no argument and
    // has to come after run() returns.
    CardEditor(m_con, m_cards.form()).run();
    const CardFile::StoreResult stored = m_cards.finish_editing();
    if (stored == CardFile::StoreResult::kFull) {
        prompt("ERROR - Rolodisk FULL");
        m_con.read_key();
    } else {
        std::optional<std::string> after;
        if (stored == CardFile::StoreResult::kStored) after = std::string(m_cards.store().current_text());
        // A change is noted when the texts differ. An add goes from nothing to a text, a card
        // stored with the same text notes nothing, and a card that ends without a stored text is
        // noted as going from its old text to nothing.
        if (before != after && (before || after))
            m_ctx.storage.note_change({storage::Change::Kind::kCard, before, after});
    }
    m_con.show_legends(0);
    m_ctx.navigator.module_switch({console::Module::kRolodisk, console::SubScreen::kFirst});
}

void CardScreen::delete_with_question() {
    m_con.show_legends(7);
    prompt("Delete (Y/N) >> ");
    const int answer = m_con.read_key();
    m_con.show_legends(0);
    // Any answer but 'Y' keeps the card. The legends are already back by then, so both ways out
    // leave them the same.
    if (answer != 'Y') return;
    // The text of the deleted card is kept for the change note; an empty text means there is
    // nothing to note.
    if (const std::string gone = m_cards.delete_card(); !gone.empty())
        m_ctx.storage.note_change({storage::Change::Kind::kCard, gone, std::nullopt});
    m_cards.previous();
}

void CardScreen::prompt(std::string_view text) {
    m_con.clear_window_line(kPromptRow);
    m_con.print_string(text);
}

}  // namespace kelm::rolodisk::screens
