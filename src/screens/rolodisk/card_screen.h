// SPDX-License-Identifier: MIT
// The Rolodisk screen: the card window, browsing and the letter search, Add
// and Change through the card editor, Delete, and the listings of F8. The
// cards belong to the CardFile.
#pragma once

#include <optional>
#include <string>

#include <string_view>

#include "console/console.h"
#include "console/navigator.h"
#include "model/rolodisk/card_file.h"

namespace kelm::rolodisk::screens {

class CardScreen {
public:
    CardScreen(console::ScreenContext& ctx, CardFile& cards) : m_ctx(ctx), m_con(ctx.console), m_cards(cards) {}

    // Draws the card form in the window (the first display at start-up).
    void show_card_form();
    // The Rolodisk screen: runs until a key leaves it.
    void open();

private:
    // The window row under the six fields, for prompts and messages.
    static constexpr int kPromptRow = 6;

    // Acts on one command key; false when the screen is left.
    bool command(int key);
    void add();
    void change();
    // Runs the card editor on the form and stores what it holds.
    // before: the card's text before a change, nothing for an add.
    void edit_card(const std::optional<std::string>& before);
    void delete_with_question();
    void prompt(std::string_view text);

    // listing.cpp: the printouts of F8.
    void listing();
    void full_listing();
    void print_current_card();
    void print_heading(int page);

    console::ScreenContext& m_ctx;
    console::Console& m_con;
    CardFile& m_cards;
};

}  // namespace kelm::rolodisk::screens
