// The notepad: 40-column lines held in one buffer as NUL-terminated strings,
// the edit line taken out under the cursor, named notepads (NAME.NP), the
// Note Pad editor screen and its listings.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "rolodisk/rolodisk.h"
#include "shell/context.h"

namespace kelm::notepad {

class NotePad {
public:
    // capacity: the notepad buffer's size S in bytes.
    NotePad(shell::Context& ctx, std::size_t capacity, const rolodisk::CardForm& card);

    // --- used by the shell --------------------------------------------------
    void load_notepad();
    void save_notepad();
    // Draws the 15 text rows from the top line (the first display at start-up).
    void draw_window();
    void open();
    // Stores the edit line when it is out of the buffer.
    void put_back();
    std::size_t capacity() const { return m_buffer.size(); }

private:
    shell::Context& m_ctx;
    console::Console& m_con;
    const rolodisk::CardForm& m_card;
    std::vector<std::uint8_t> m_buffer;
    std::string m_name = "NOTES   NP ";
    std::size_t m_text_end = 1;
};

}  // namespace kelm::notepad
