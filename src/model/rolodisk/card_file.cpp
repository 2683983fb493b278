// SPDX-License-Identifier: MIT
#include "model/rolodisk/card_file.h"

#include <cstdint>

#include "storage/storage.h"

namespace kelm::rolodisk {

namespace {
// Keeps a six-field form in step with a store of sorted card texts: a move acts on the store, then
// refills the form from the card now current. A change takes its card out of the store and holds
// the old text aside until finish_editing or put_back stores the form. Both end in finish, which
// decides whether the old text goes back in and then clears the edit state.
constexpr std::string_view kFileName = "ROLODISKMRT";
}  // namespace

CardFile::CardFile(std::size_t capacity) : m_store(capacity) { clear_card_form(m_form); }

void CardFile::load(storage::Storage& storage) {
    storage.load_file(kFileName, m_store.block_for_loading());
    m_store.adopt_loaded();
    load_form();
}

void CardFile::save(storage::Storage& storage) const { storage.save_file(kFileName, m_store.file_image()); }

void CardFile::load_form() { fill_card_form(m_form, m_store.current_text()); }

void CardFile::next() {
    m_store.next();
    load_form();
}

void CardFile::previous() {
    m_store.previous();
    load_form();
}

void CardFile::first() {
    m_store.first();
    load_form();
}

void CardFile::step() {
    m_store.step();
    load_form();
}

void CardFile::search(int key) {
    m_store.search(key, static_cast<std::uint8_t>(m_form[0][0]));
    load_form();
}

std::string CardFile::delete_card() {
    // The form is filled before the removal, because afterwards the current position belongs to
    // the card that followed.
    load_form();
    return m_store.remove_current();
}

// The full test comes first, as a blank form on a full store is refused too.
CardFile::StoreResult CardFile::store_form() {
    if (!m_store.has_room_for_a_card()) {
        load_form();
        return StoreResult::kFull;
    }
    const std::optional<std::string> text = card_text_of(m_form);
    StoreResult result = StoreResult::kBlank;
    if (text) result = m_store.insert(*text) ? StoreResult::kStored : StoreResult::kFull;
    // A successful insert makes the new card current, so this shows it as stored. After a blank or
    // refused form it replaces what was typed with the current card.
    load_form();
    return result;
}

bool CardFile::add_card(std::string_view text) {
    const bool added = m_store.has_room_for_a_card() && m_store.insert(normalise_card_text(text));
    load_form();
    return added;
}

void CardFile::begin_add() {
    clear_card_form(m_form);
    m_editing = true;
}

void CardFile::begin_change() {
    std::string text = delete_card();
    // An empty text means the terminator was current; nothing is held then, and the edit ends like
    // an add.
    if (!text.empty()) m_taken_out = std::move(text);
    m_editing = true;
}

CardFile::StoreResult CardFile::finish_editing() { return finish(true); }

std::optional<storage::Change> CardFile::put_back() {
    if (!m_editing) return std::nullopt;
    // Copied first, because finish resets m_taken_out.
    const std::optional<std::string> before = m_taken_out;
    std::optional<std::string> after = before;  // a blank form or a full store keeps the card taken out
    if (finish(false) == StoreResult::kStored) after = std::string(m_store.current_text());
    if (after == before) return std::nullopt;
    return storage::Change{storage::Change::Kind::kCard, before, after};
}

CardFile::StoreResult CardFile::finish(bool blank_deletes) {
    const StoreResult result = store_form();
    const bool keep_old = result == StoreResult::kFull || (result == StoreResult::kBlank && !blank_deletes);
    if (m_taken_out && keep_old) {
        // insert asks only for the text and the file's tail, not the 300 free bytes store_form
        // wants, so the old text fits the room its removal freed as long as no other card went in
        // meanwhile.
        m_store.insert(*m_taken_out);
        load_form();
    }
    m_taken_out.reset();
    m_editing = false;
    return result;
}

}  // namespace kelm::rolodisk
