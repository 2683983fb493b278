// SPDX-License-Identifier: MIT
#include "model/notepad/buffer.h"

#include <algorithm>
#include <cstring>

namespace kelm::notepad {

namespace {

// Room a cut file leaves: the store margin and one more full line, so that the
// user can still store a line before the notepad is full.
constexpr std::size_t kCutRoom = NotepadBuffer::kStoreMargin + NotepadBuffer::kLineWidth + 1;
constexpr std::size_t kSmallestCapacity = 2 * kCutRoom;

}  // namespace

NotepadBuffer::NotepadBuffer(std::size_t capacity) : m_bytes(std::max(capacity, kSmallestCapacity), 0) {
    blank_edit_line();
}

bool NotepadBuffer::almost_full() const { return capacity() - m_text_end < capacity() / 8; }

void NotepadBuffer::clear() {
    std::fill(m_bytes.begin(), m_bytes.end(), 0);
    m_text_end = 1;
    m_current = 0;
    m_top = 0;
}

// A text that ends within the buffer and leaves room for the file's two bytes
// after it (all that the editor makes) is kept whole.
// Anything else (no terminator, longer than that) is cut after the last whole
// line that leaves the store margin and one full line free. Characters below 32
// become blanks and lines of more than 40 characters are split, so that every
// line fits the edit line and shows as it is stored.
void NotepadBuffer::adopt_loaded_text() {
    const std::size_t size = capacity();
    const std::size_t whole_limit = size - kFileTail;
    const std::size_t cut_limit = size - kCutRoom;
    std::size_t at = 0;
    std::size_t cut_at = 0;
    bool terminated = false;
    while (at < size) {
        if (m_bytes[at] == 0) {
            terminated = true;
            break;
        }
        std::size_t length = 0;
        while (at + length < size && m_bytes[at + length] != 0 && length < kLineWidth) {
            if (m_bytes[at + length] < 32) m_bytes[at + length] = ' ';
            ++length;
        }
        if (at + length >= size) break;
        if (m_bytes[at + length] != 0) {
            std::memmove(&m_bytes[at + length + 1], &m_bytes[at + length], size - (at + length + 1));
            m_bytes[at + length] = 0;
        }
        at += length + 1;
        if (at + 1 <= cut_limit) cut_at = at;
        if (at + 1 > whole_limit) break;
    }
    const std::size_t terminator = terminated && at + 1 <= whole_limit ? at : cut_at;
    std::fill(m_bytes.begin() + static_cast<std::ptrdiff_t>(terminator), m_bytes.end(), 0);
    m_text_end = terminator + 1;
    m_current = 0;
    m_top = 0;
}

std::span<const std::uint8_t> NotepadBuffer::file_image() const {
    return std::span(m_bytes).first(std::min(m_text_end + 2, capacity()));
}

std::string_view NotepadBuffer::line_at(std::size_t pos) const {
    const char* start = reinterpret_cast<const char*>(&m_bytes[pos]);
    return {start, ::strnlen(start, m_text_end - pos)};
}

std::size_t NotepadBuffer::next_line(std::size_t pos) const {
    return at_terminator(pos) ? pos : pos + line_at(pos).size() + 1;
}

std::size_t NotepadBuffer::previous_line(std::size_t pos) const {
    std::size_t at = pos - 1;
    while (at > 0 && m_bytes[at - 1] != 0) --at;
    return at;
}

std::size_t NotepadBuffer::last_line() const { return m_text_end == 1 ? 0 : previous_line(m_text_end - 1); }

int NotepadBuffer::line_number(std::size_t pos) const {
    return static_cast<int>(std::count(m_bytes.begin(), m_bytes.begin() + static_cast<std::ptrdiff_t>(pos), 0));
}

std::size_t NotepadBuffer::line_start(int number) const {
    std::size_t pos = 0;
    for (int i = 0; i < number && !at_terminator(pos); ++i) pos = next_line(pos);
    return pos;
}

void NotepadBuffer::blank_edit_line() {
    std::fill(m_edit.begin(), m_edit.end() - 1, ' ');
    m_edit.back() = 0;
}

void NotepadBuffer::fetch_edit_line() {
    const std::string_view line = line_at(m_current);
    const std::size_t shown = std::min<std::size_t>(line.size(), kLineWidth);
    blank_edit_line();
    std::copy_n(line.begin(), shown, m_edit.begin());
    if (line.empty()) return;
    const std::size_t gone = line.size() + 1;
    std::memmove(&m_bytes[m_current], &m_bytes[m_current + gone], m_text_end - m_current - gone);
    m_text_end -= gone;
    // Clear the freed tail so no trace of removed text reaches the file.
    std::fill_n(m_bytes.begin() + static_cast<std::ptrdiff_t>(m_text_end), gone, 0);
}

int NotepadBuffer::trimmed_length() const {
    int last = kLineWidth - 1;
    while (last > 0 && m_edit[last] == ' ') --last;
    return last + 1;
}

NotepadBuffer::Store NotepadBuffer::store_edit_line() {
    if (store_refused()) return Store::kRefused;
    insert_edit_line(trimmed_length());
    return almost_full() ? Store::kStoredAlmostFull : Store::kStored;
}

bool NotepadBuffer::store_edit_line_in_reserve() {
    const int length = trimmed_length();
    if (m_text_end + length + 1 > capacity() - kReserve) return false;
    insert_edit_line(length);
    return true;
}

bool NotepadBuffer::edit_line_fits(int length) const {
    return m_text_end + static_cast<std::size_t>(length) + 1 + kFileTail <= capacity();
}

bool NotepadBuffer::edit_line_blank() const {
    return std::all_of(m_edit.begin(), m_edit.end() - 1, [](std::uint8_t c) { return c == ' '; });
}

void NotepadBuffer::store_edit_line_at_any_cost() {
    const std::size_t room = capacity() - kFileTail - m_text_end;
    if (room < 2) return;
    insert_edit_line(static_cast<int>(std::min<std::size_t>(trimmed_length(), room - 1)));
}

void NotepadBuffer::insert_edit_line(int length) {
    const std::size_t n = static_cast<std::size_t>(length);
    std::memmove(&m_bytes[m_current + n + 1], &m_bytes[m_current], m_text_end - m_current);
    for (std::size_t i = 0; i < n; ++i) m_bytes[m_current + i] = m_edit[i] < 32 ? ' ' : m_edit[i];
    m_bytes[m_current + n] = 0;
    m_text_end += n + 1;
}

void NotepadBuffer::insert_blank(int col) {
    for (int i = kLineWidth - 1; i > col; --i) m_edit[i] = m_edit[i - 1];
    m_edit[col] = ' ';
}

void NotepadBuffer::delete_character(int col) {
    for (int i = col; i < kLineWidth - 1; ++i) m_edit[i] = m_edit[i + 1];
    m_edit[kLineWidth - 1] = ' ';
}

}  // namespace kelm::notepad
