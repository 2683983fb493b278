#include "notepad/notepad.h"

#include "shell/placeholder.h"

namespace kelm::notepad {

NotePad::NotePad(shell::Context& ctx, std::size_t capacity, const rolodisk::CardForm& card)
    : m_ctx(ctx), m_con(ctx.console), m_card(card), m_buffer(capacity, 0) {}

void NotePad::load_notepad() {
    std::fill(m_buffer.begin(), m_buffer.end(), 0);
    m_ctx.storage.load_file(m_name, m_buffer);
    m_buffer.back() = 0;
    std::size_t at = 0;
    while (at + 1 < m_buffer.size() && m_buffer[at] != 0) {
        while (at + 1 < m_buffer.size() && m_buffer[at] != 0) ++at;
        ++at;
    }
    m_text_end = at + 1;
}

void NotePad::save_notepad() {
    const std::size_t end = std::min(m_text_end + 2, m_buffer.size());
    m_ctx.storage.save_file(m_name, std::span(m_buffer).first(end));
}

void NotePad::draw_window() {
    for (int row = 0; row < 15; ++row) m_con.clear_window_line(row);
}

void NotePad::open() { shell::run_placeholder_screen(m_ctx, "Note Pad", 15); }

void NotePad::put_back() {}

}  // namespace kelm::notepad
