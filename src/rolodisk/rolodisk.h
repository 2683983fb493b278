// The card file: cards of six 25-character fields kept in ascending order in
// one block (the card store), the card form that shows one card, the
// ROLODISK.MRT file, and the Rolodisk screen with its card editor and listing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "model/rolodisk/card_form.h"
#include "model/rolodisk/card_store.h"
#include "console/console.h"
#include "console/navigator.h"
#include "storage/storage.h"

namespace kelm::rolodisk {

class Rolodisk {
public:
    // capacity: the card store's size in bytes (two thirds of the notepad buffer's).
    Rolodisk(console::ScreenContext& ctx, std::size_t capacity);

    // --- used by the shell --------------------------------------------------
    void load_card_store();
    void save_card_store();
    // Draws the current card in the window (the first display at start-up).
    void show_card_form();
    void open();
    // Puts back a card taken out for change (or typed in the editor); never waits.
    void put_back();

    // Read by the Note Pad's card copy.
    const CardForm& card_form() const { return m_form; }
    const CardStore& card_store() const { return m_store; }

private:
    // The window row under the six fields, for prompts and messages.
    static constexpr int kPromptRow = 6;

    enum class StoreResult { kStored, kBlank, kFull };

    // --- card operations ------------------------------------------------------
    void load_card_form();
    // Stores the form as a card in its place; when interactive, a full store is
    // reported on the prompt row with a key wait.
    StoreResult store_card(bool interactive);
    // Loads the form from the current card and takes that card out; returns its text.
    std::string delete_card();
    void next_card();
    void previous_card();
    void search(int key);

    // --- the screen -----------------------------------------------------------
    // Acts on one command key; false when the screen is left.
    bool command(int key);
    void add();
    void change();
    void delete_with_question();
    void listing();
    void full_listing();
    void print_current_card();
    void print_heading(int page);

    // --- the card editor ------------------------------------------------------
    void run_card_editor();
    // Acts on one editor key; false on Esc.
    bool editor_key(int key);
    // Stores what the editor holds; a card taken out for change comes back when
    // the edited one is refused.
    void finish_editing(bool interactive);
    void show_field_from(int field, int column);
    // Shows a form character at the cursor; control codes that would move the
    // cursor are shown as their glyphs.
    void put_form_character(char c, bool highlighted);
    void prompt(std::string_view text);

    console::ScreenContext& m_ctx;
    console::Console& m_con;
    CardStore m_store;
    CardForm m_form{};
    bool m_editing = false;
    std::optional<std::string> m_taken_out;
    int m_field = 0;
    int m_column = 0;
};

}  // namespace kelm::rolodisk
