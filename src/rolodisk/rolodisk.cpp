#include "rolodisk/rolodisk.h"

#include "shell/placeholder.h"

namespace kelm::rolodisk {

Rolodisk::Rolodisk(shell::Context& ctx, std::size_t capacity)
    : m_ctx(ctx), m_con(ctx.console), m_store(capacity, 0) {}

void Rolodisk::load_card_store() {
    std::fill(m_store.begin(), m_store.end(), 0);
    m_ctx.storage.load_file("ROLODISKMRT", m_store);
    m_text_end = 1;
}

void Rolodisk::save_card_store() {
    m_ctx.storage.save_file("ROLODISKMRT", std::span(m_store).first(m_text_end + 2));
}

void Rolodisk::show_card_form() {
    for (int row = 5; row >= 0; --row) m_con.clear_window_line(row);
}

void Rolodisk::open() { shell::run_placeholder_screen(m_ctx, "Rolodisk", 7); }

void Rolodisk::put_back() {}

}  // namespace kelm::rolodisk
