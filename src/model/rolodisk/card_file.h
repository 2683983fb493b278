// SPDX-License-Identifier: MIT
// The Rolodisk's data: the card store (the bytes of ROLODISK.MRT), the card
// form that shows the current card or the one being typed, and an add or
// change under way with the card taken out for it. No screen here.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "model/rolodisk/card_form.h"
#include "model/rolodisk/card_store.h"
#include "storage/journal.h"

namespace kelm::storage {
class Storage;
}

namespace kelm::rolodisk {

// The organiser's card store: two thirds of the note pad's 21500 bytes.
inline constexpr std::size_t kCardFileCapacity = 21500 * 2 / 3;

class CardFile {
public:
    enum class StoreResult { kStored, kBlank, kFull };

    // capacity: the card store's size in bytes.
    explicit CardFile(std::size_t capacity);

    // Fills the store from ROLODISK.MRT (empty when there is none); the form
    // shows the first card.
    void load(storage::Storage& storage);
    // Writes the store's file image; throws storage::SaveFailed.
    void save(storage::Storage& storage) const;

    const CardStore& store() const { return m_store; }
    CardForm& form() { return m_form; }
    const CardForm& form() const { return m_form; }

    // --- the current card: each move leaves the form showing it -------------------
    void load_form();
    void next();
    void previous();
    void first();
    // Moves past the current card, onto the terminator after the last one.
    void step();
    // The letter search from the first character of the shown name.
    void search(int key);
    // Takes the current card out and returns its text (empty on the
    // terminator); the form shows the card as it was.
    std::string delete_card();
    // Stores the form as a card in its place, then shows the card now current.
    // A store with fewer than 300 bytes free is full, even for a blank form.
    StoreResult store_form();
    // Inserts a card text (made six fields of at most 25 characters) in its
    // place; false, with nothing changed, when the store is full.
    bool add_card(std::string_view text);

    // --- add and change -------------------------------------------------------------
    // A blank form to type a new card into.
    void begin_add();
    // The current card is taken out and the form shows it for editing.
    void begin_change();
    bool editing() const { return m_editing; }
    // Stores the edited form. A card blanked on purpose is gone; a full store
    // puts the card taken out for change back.
    StoreResult finish_editing();
    // Stores what an unfinished add or change holds, keeping the card taken
    // out when the form is blank or the store full; never waits. Returns
    // what that changed, for the change journal (nothing when the store is
    // as it was before the edit).
    [[nodiscard]] std::optional<storage::Change> put_back();

private:
    StoreResult finish(bool blank_deletes);

    CardStore m_store;
    CardForm m_form{};
    bool m_editing = false;
    std::optional<std::string> m_taken_out;
};

}  // namespace kelm::rolodisk
