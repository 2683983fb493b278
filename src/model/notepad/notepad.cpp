// SPDX-License-Identifier: MIT
#include "model/notepad/notepad.h"

#include "storage/storage.h"

namespace kelm::notepad {

namespace {
// Ties a text buffer to its file name and tracks whether a line is out in the edit line. Fetching
// or opening a line sets that flag; a successful store clears it. While a line is out the saved
// image lacks it, so it must be put back before a save.
constexpr std::size_t kNameLength = 8;
}  // namespace

void Notepad::load(storage::Storage& storage) {
    m_buffer.clear();
    storage.load_file(m_name, m_buffer.load_area());
    m_buffer.adopt_loaded_text();
    m_edit_out = false;
}

void Notepad::save(storage::Storage& storage) const { storage.save_file(m_name, m_buffer.file_image()); }

void Notepad::rename(std::string_view typed) {
    // Pads with blanks to eight characters: "memo.txt" gives "memo", four blanks and "NP ".
    std::string name(kNameLength, ' ');
    for (std::size_t i = 0; i < typed.size() && i < kNameLength && typed[i] != '.' && typed[i] != ' '; ++i)
        name[i] = typed[i];
    m_name = name + "NP ";
}

void Notepad::fetch_edit_line() {
    m_buffer.fetch_edit_line();
    m_edit_out = true;
}

void Notepad::open_blank_edit_line() {
    m_buffer.blank_edit_line();
    m_edit_out = true;
}

NotepadBuffer::Store Notepad::store_edit_line() {
    const NotepadBuffer::Store result = m_buffer.store_edit_line();
    // A refused store leaves the flag set, as the text is still only in the edit line.
    if (result != NotepadBuffer::Store::kRefused) m_edit_out = false;
    return result;
}

bool Notepad::store_edit_line_in_reserve() {
    if (!m_buffer.store_edit_line_in_reserve()) return false;
    m_edit_out = false;
    return true;
}

void Notepad::store_edit_line_at_any_cost() {
    m_buffer.store_edit_line_at_any_cost();
    m_edit_out = false;
}

void Notepad::put_back() {
    if (only_a_blank_line()) drop_edit_line();
    if (!m_edit_out) return;
    // The store that keeps the line whole is tried first; the fallback may cut it.
    if (!store_edit_line_in_reserve()) store_edit_line_at_any_cost();
}

}  // namespace kelm::notepad
