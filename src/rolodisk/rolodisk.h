// The card file: cards of six 25-character fields kept in ascending order in
// one block (the card store), the card form that shows one card, the
// ROLODISK.MRT file, and the Rolodisk screen with its card editor and listing.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "shell/context.h"

namespace kelm::rolodisk {

// Six fields of 25 characters, blank-filled, each followed by a NUL.
using CardForm = std::array<std::array<char, 26>, 6>;

class Rolodisk {
public:
    // capacity: the card store's size in bytes (two thirds of the notepad buffer's).
    Rolodisk(shell::Context& ctx, std::size_t capacity);

    // --- used by the shell --------------------------------------------------
    void load_card_store();
    void save_card_store();
    // Draws the current card in the window (the first display at start-up).
    void show_card_form();
    void open();
    // Puts back a card taken out for change.
    void put_back();

    // Read by the Note Pad's card copy.
    const CardForm& card_form() const { return m_form; }

private:
    shell::Context& m_ctx;
    console::Console& m_con;
    std::vector<std::uint8_t> m_store;
    std::size_t m_text_end = 1;
    std::size_t m_current = 0;
    CardForm m_form{};
};

}  // namespace kelm::rolodisk
