#include "accountant/accountant.h"

#include "shell/placeholder.h"

namespace kelm::accountant {

Accountant::Accountant(shell::Context& ctx) : m_ctx(ctx), m_con(ctx.console) {}

void Accountant::load_perpetual_file() {
    std::array<std::uint8_t, PerpetualTable::kFileCapacity> image{};
    m_ctx.storage.load_file("PERPETS MRT", image);
    m_perpetuals.load_bytes(image);
}

void Accountant::write_perpetual_file() { m_ctx.storage.save_file("PERPETS MRT", m_perpetuals.file_bytes()); }

void Accountant::save_month_book() {
    if (m_loaded_key == 0) return;
    m_ctx.storage.save_file(month_file_name(m_loaded_key / 16, m_loaded_key % 16), m_book.file_bytes());
}

std::string Accountant::month_file_name(int year, int month) {
    std::string name(calendar::month_name(month).substr(0, 3));
    for (auto& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    name += static_cast<char>('0' + year / 10 % 10);
    name += static_cast<char>('0' + year % 10);
    return name + "   MON";
}

void Accountant::start_up() { m_loaded_key = m_viewed.year * 16 + m_viewed.month; }

void Accountant::draw_month_grid() { m_con.new_page(); }

void Accountant::open(int) { shell::run_placeholder_screen(m_ctx, "Appointments", 23); }

void Accountant::put_back() {}

}  // namespace kelm::accountant
