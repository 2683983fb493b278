#include "rolodisk/rolodisk.h"

namespace kelm::rolodisk {

namespace {
constexpr std::string_view kFileName = "ROLODISKMRT";
}  // namespace

Rolodisk::Rolodisk(console::ScreenContext& ctx, std::size_t capacity)
    : m_ctx(ctx), m_con(ctx.console), m_store(capacity) {
    clear_card_form(m_form);
}

void Rolodisk::load_card_store() {
    m_ctx.storage.load_file(kFileName, m_store.block_for_loading());
    m_store.adopt_loaded();
    load_card_form();
}

void Rolodisk::save_card_store() { m_ctx.storage.save_file(kFileName, m_store.file_image()); }

void Rolodisk::put_back() {
    if (m_editing) finish_editing(false);
}

void Rolodisk::load_card_form() { fill_card_form(m_form, m_store.current_text()); }

// The full test comes first, as a blank form on a full store is refused too;
// only the interactive store shows the message and waits.
Rolodisk::StoreResult Rolodisk::store_card(bool interactive) {
    if (!m_store.has_room_for_a_card()) {
        if (interactive) {
            prompt("ERROR - Rolodisk FULL");
            m_con.read_key();
        }
        load_card_form();
        return StoreResult::kFull;
    }
    const std::optional<std::string> text = card_text_of(m_form);
    StoreResult result = StoreResult::kBlank;
    if (text) result = m_store.insert(*text) ? StoreResult::kStored : StoreResult::kFull;
    load_card_form();
    return result;
}

std::string Rolodisk::delete_card() {
    load_card_form();
    return m_store.remove_current();
}

void Rolodisk::next_card() {
    m_store.next();
    load_card_form();
}

void Rolodisk::previous_card() {
    m_store.previous();
    load_card_form();
}

void Rolodisk::search(int key) {
    m_store.search(key, static_cast<std::uint8_t>(m_form[0][0]));
    load_card_form();
}

void Rolodisk::finish_editing(bool interactive) {
    const StoreResult result = store_card(interactive);
    // A card blanked on purpose is gone; any other failure puts the old one back.
    const bool keep_old = result == StoreResult::kFull || (result == StoreResult::kBlank && !interactive);
    if (m_taken_out && keep_old) {
        m_store.insert(*m_taken_out);
        load_card_form();
    }
    m_taken_out.reset();
    m_editing = false;
}

void Rolodisk::prompt(std::string_view text) {
    m_con.clear_window_line(kPromptRow);
    m_con.print_string(text);
}

}  // namespace kelm::rolodisk
