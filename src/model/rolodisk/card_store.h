// SPDX-License-Identifier: MIT
// The card store: card texts (six fields joined by five line feeds, ended by
// a NUL) kept in ascending order in one block, ended by an empty string, and
// the current card. The same bytes are the ROLODISK.MRT file. Nothing here
// touches the screen.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kelm::rolodisk {

inline constexpr int kFieldCount = 6;
inline constexpr int kFieldWidth = 25;
inline constexpr std::uint8_t kLineFeed = 10;
// A card is refused when fewer bytes than this are free.
inline constexpr std::size_t kStoreReserve = 300;

// The card order: byte by byte as signed 8-bit values, the end of a text
// counting as 0. Negative, zero or positive as a is before, equal to or after b.
int compare_card_texts(std::string_view a, std::string_view b);

// The six fields of a card text, each up to its line feed and at most 25
// characters; fields past the sixth are left out, missing ones are empty.
std::array<std::string_view, 6> split_card_text(std::string_view text);

// A card text with exactly six fields of at most 25 characters: fields past the
// sixth are dropped, longer fields cut, missing ones added empty.
std::string normalise_card_text(std::string_view text);

class CardStore {
public:
    explicit CardStore(std::size_t capacity);

    // The whole block, zero-filled, for the file to be read into; adopt_loaded
    // must follow.
    std::span<std::uint8_t> block_for_loading();
    // Makes a loaded block a sound store and puts the current card at its start:
    // each card normalised, empty cards dropped, the cards sorted, and what does
    // not fit cut off with the terminator in place. Returns whether the loaded
    // bytes had to be changed.
    bool adopt_loaded();

    // The bytes of the file: the store through its terminator and two more.
    std::span<const std::uint8_t> file_image() const;

    std::size_t capacity() const { return m_block.size(); }
    // Bytes from the start through the terminating NUL.
    std::size_t used_length() const { return m_text_end; }
    bool has_room_for_a_card() const;
    bool empty() const { return m_block[0] == 0; }

    // --- the current card ---------------------------------------------------
    std::size_t current() const { return m_current; }
    bool at_terminator() const { return m_block[m_current] == 0; }
    // The current card's text, empty on the terminator.
    std::string_view current_text() const { return text_at(m_current); }
    std::string_view text_at(std::size_t pos) const;
    // All card texts in order.
    std::vector<std::string> texts() const;

    void next();
    void previous();
    void first() { m_current = 0; }
    // Moves past the current card, onto the terminator after the last one.
    void step() {
        if (!at_terminator()) m_current = next_position(m_current);
    }
    // The letter search: key is the typed letter, shown_first the first
    // character of the shown name (a blank when it is empty). Other keys do nothing.
    void search(int key, std::uint8_t shown_first);

    // Inserts a text (no NUL in it) in front of the first card not less than it;
    // it becomes the current card. False, with nothing changed, when the block
    // has no room for it and the file's tail.
    bool insert(std::string_view text);
    // Takes the current card out and returns its text; the card that followed
    // (or the terminator) becomes current.
    std::string remove_current();

private:
    std::vector<std::string> loaded_cards(bool& changed) const;
    std::size_t next_position(std::size_t pos) const;
    // The first card at or after the start whose first character is not less than c.
    std::size_t first_not_less(std::int8_t c) const;
    std::int8_t character(std::size_t pos, std::size_t offset) const;

    std::vector<std::uint8_t> m_block;
    std::size_t m_text_end = 1;
    std::size_t m_current = 0;
};

}  // namespace kelm::rolodisk
