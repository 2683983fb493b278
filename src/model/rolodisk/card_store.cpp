// SPDX-License-Identifier: MIT
#include "model/rolodisk/card_store.h"

#include <algorithm>
#include <cstring>

namespace kelm::rolodisk {

namespace {

// The terminator and the two bytes after it that the file carries.
constexpr std::size_t kTail = 3;

// Fixes the sign whatever the platform's char is: byte 200 becomes -56 and sorts before every
// ASCII character and before the end of a text.
std::int8_t as_signed(char c) { return static_cast<std::int8_t>(c); }

}  // namespace

int compare_card_texts(std::string_view a, std::string_view b) {
    // Running to the longer length lets the end count as 0: "AB" comes before "ABC" (0 against
    // 67), but "A" comes after "A" followed by byte 200 (0 against -56).
    const std::size_t n = std::max(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const int ca = i < a.size() ? as_signed(a[i]) : 0;
        const int cb = i < b.size() ? as_signed(b[i]) : 0;
        if (ca != cb) return ca - cb;
    }
    return 0;
}

std::array<std::string_view, 6> split_card_text(std::string_view text) {
    std::array<std::string_view, 6> fields;
    for (std::string_view& field : fields) {
        const std::size_t end = std::min(text.find(static_cast<char>(kLineFeed)), text.size());
        field = text.substr(0, std::min<std::size_t>(end, kFieldWidth));
        // Skips the whole field, including what was cut beyond 25 characters, and its line feed.
        // After the last field the text is empty, so the remaining fields come out empty.
        text.remove_prefix(std::min(end + 1, text.size()));
    }
    return fields;
}

std::string normalise_card_text(std::string_view text) {
    const std::array<std::string_view, 6> fields = split_card_text(text);
    std::string out(fields[0]);
    for (int f = 1; f < kFieldCount; ++f) {
        out.push_back(static_cast<char>(kLineFeed));
        out.append(fields[f]);
    }
    return out;
}

// At least three bytes, so that the file image of an empty store (m_text_end 1 plus 2) lies inside
// the block.
CardStore::CardStore(std::size_t capacity) : m_block(std::max(capacity, kTail), 0) {}

std::span<std::uint8_t> CardStore::block_for_loading() {
    std::fill(m_block.begin(), m_block.end(), 0);
    m_text_end = 1;
    m_current = 0;
    return m_block;
}

// Builds the sorted cards in a separate buffer, compares that with the loaded bytes, and only then
// overwrites the block. Bytes beyond the terminator are cleared but do not count as a change.
bool CardStore::adopt_loaded() {
    bool changed = false;
    std::vector<std::string> cards = loaded_cards(changed);
    std::stable_sort(cards.begin(), cards.end(),
                     [](const std::string& a, const std::string& b) { return compare_card_texts(a, b) < 0; });
    std::vector<std::uint8_t> rebuilt;
    for (const std::string& card : cards) {
        // Counts the card, its NUL and the tail. The loop stops at the first card that does not
        // fit, so later ones in the order are left out even if they are shorter.
        if (rebuilt.size() + card.size() + 1 + kTail > m_block.size()) break;
        rebuilt.insert(rebuilt.end(), card.begin(), card.end());
        rebuilt.push_back(0);
    }
    // Must run before the block is cleared. The last test finds loaded text that goes on where the
    // rebuilt store has its terminator.
    changed = changed || !std::equal(rebuilt.begin(), rebuilt.end(), m_block.begin()) || m_block[rebuilt.size()] != 0;
    std::fill(m_block.begin(), m_block.end(), 0);
    std::copy(rebuilt.begin(), rebuilt.end(), m_block.begin());
    m_text_end = rebuilt.size() + 1;
    m_current = 0;
    return changed;
}

// The strings of the block up to the first empty one, each normalised, empty
// cards left out. One that runs into the end of the block is the fragment of a
// file longer than the store and is dropped. Sets changed when a card differs.
std::vector<std::string> CardStore::loaded_cards(bool& changed) const {
    std::vector<std::string> cards;
    const char* block = reinterpret_cast<const char*>(m_block.data());
    std::size_t pos = 0;
    while (pos < m_block.size() && block[pos] != 0) {
        const std::size_t length = strnlen(block + pos, m_block.size() - pos);
        if (length == m_block.size() - pos) {
            changed = true;
            break;
        }
        const std::string_view raw(block + pos, length);
        std::string card = normalise_card_text(raw);
        changed = changed || card != raw;
        // A normalised card has five line feeds even when its fields are empty, so emptiness means
        // no other character. A card of blanks is kept.
        if (card.find_first_not_of(static_cast<char>(kLineFeed)) != std::string::npos) cards.push_back(std::move(card));
        pos += length + 1;
    }
    return cards;
}

std::span<const std::uint8_t> CardStore::file_image() const {
    // Stays in the block because insert and adopt_loaded both leave two bytes free after the
    // terminator.
    return std::span<const std::uint8_t>(m_block).first(m_text_end + 2);
}

// A normalised card takes at most 6 * 25 + 5 + 1 = 156 bytes, so one fits whenever this holds.
bool CardStore::has_room_for_a_card() const { return m_block.size() - m_text_end >= kStoreReserve; }

// The view points into the block, so an insert or removal changes what it shows; copy the text
// first if it must outlast one.
std::string_view CardStore::text_at(std::size_t pos) const {
    const char* start = reinterpret_cast<const char*>(m_block.data() + pos);
    return std::string_view(start, strnlen(start, m_text_end - pos));
}

std::vector<std::string> CardStore::texts() const {
    std::vector<std::string> out;
    for (std::size_t pos = 0; m_block[pos] != 0; pos = next_position(pos)) out.emplace_back(text_at(pos));
    return out;
}

// One past the NUL of the card at pos.
std::size_t CardStore::next_position(std::size_t pos) const { return pos + text_at(pos).size() + 1; }

std::int8_t CardStore::character(std::size_t pos, std::size_t offset) const {
    const std::string_view text = text_at(pos);
    return offset < text.size() ? as_signed(text[offset]) : 0;
}

void CardStore::next() {
    if (at_terminator()) return;
    const std::size_t following = next_position(m_current);
    // Stays on the last card instead of moving onto the terminator, unlike step.
    if (m_block[following] != 0) m_current = following;
}

void CardStore::previous() {
    if (m_current == 0) return;
    // Back over the NUL that ends the card before, then to that card's start.
    std::size_t pos = m_current - 1;
    while (pos > 0 && m_block[pos - 1] != 0) --pos;
    m_current = pos;
}

// Relies on the store being sorted by signed bytes; returns the terminator's position when no card
// qualifies.
std::size_t CardStore::first_not_less(std::int8_t c) const {
    std::size_t pos = 0;
    while (m_block[pos] != 0 && character(pos, 0) < c) pos = next_position(pos);
    return pos;
}

void CardStore::search(int key, std::uint8_t shown_first) {
    if (key >= 'A' && key <= 'Z') {
        const std::size_t pos = first_not_less(static_cast<std::int8_t>(key));
        // With no card at or after the letter the current card stays.
        if (m_block[pos] != 0) m_current = pos;
    } else if (key >= 'a' && key <= 'z') {
        // A small letter looks for the second character among cards that share the shown first
        // one. With "Sa", "Sm" and "T", shown 'S' and key 'p', the loop passes "Sa" and "Sm" and
        // the search lands on "T"; without "T" it stays on "Sm", because m_current follows the
        // loop.
        const auto first = static_cast<std::int8_t>(shown_first);
        std::size_t pos = first_not_less(first);
        while (m_block[pos] != 0 && character(pos, 0) == first && character(pos, 1) < key) {
            m_current = pos;
            pos = next_position(pos);
        }
        if (m_block[pos] != 0) m_current = pos;
    }
}

bool CardStore::insert(std::string_view text) {
    // m_text_end already counts the terminator, so kTail here covers the new card's NUL and the
    // two extra file bytes. With 100 bytes and m_text_end 50, a text of 47 just fits: m_text_end
    // becomes 98 and the image 100.
    if (m_text_end + text.size() + kTail > m_block.size()) return false;
    std::size_t pos = 0;
    while (m_block[pos] != 0 && compare_card_texts(text_at(pos), text) < 0) pos = next_position(pos);
    const std::size_t length = text.size() + 1;
    // Moves the later cards and the terminator up; the ranges overlap, so the copy has to run from
    // the end.
    std::copy_backward(m_block.begin() + pos, m_block.begin() + m_text_end, m_block.begin() + m_text_end + length);
    std::copy(text.begin(), text.end(), m_block.begin() + pos);
    m_block[pos + text.size()] = 0;
    m_text_end += length;
    m_current = pos;
    return true;
}

std::string CardStore::remove_current() {
    if (at_terminator()) return {};
    // A copy, as the shift below overwrites the bytes current_text points to.
    std::string text(current_text());
    const std::size_t length = text.size() + 1;
    std::copy(m_block.begin() + m_current + length, m_block.begin() + m_text_end, m_block.begin() + m_current);
    // Zeroes the freed bytes so that everything after the terminator stays 0, including the two
    // bytes the file carries. With m_text_end 30 and length 10, bytes 20 to 29 are cleared.
    std::fill(m_block.begin() + m_text_end - length, m_block.begin() + m_text_end, 0);
    m_text_end -= length;
    return text;
}

}  // namespace kelm::rolodisk
