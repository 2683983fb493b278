// SPDX-License-Identifier: MIT
// The Note Pad's data: the notepad buffer, the name field of the notepad it
// holds (NAME.NP as "NAME    NP "), and whether the edit line is out of the
// buffer. The editor screen works on it; the shell loads, saves and puts back.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "model/notepad/buffer.h"

namespace kelm::storage {
class Storage;
}

namespace kelm::notepad {

inline constexpr std::string_view kDefaultName = "NOTES   NP ";
// The notepad buffer's size in the organiser; the card store takes two thirds of it.
inline constexpr std::size_t kNotepadCapacity = 21500;

class Notepad {
public:
    // capacity: the notepad buffer's size in bytes.
    explicit Notepad(std::size_t capacity) : m_buffer(capacity) {}

    // Fills the buffer from the current name's file, or leaves it empty when
    // there is none; every position goes to the start, the edit line is in.
    void load(storage::Storage& storage);
    // Writes the file image under the current name; throws storage::SaveFailed.
    void save(storage::Storage& storage) const;
    // F2's name rule: the typed name up to 8 characters, ended early by a '.'
    // or a blank, filled with blanks, then "NP ".
    void rename(std::string_view typed);
    const std::string& name() const { return m_name; }

    NotepadBuffer& buffer() { return m_buffer; }
    const NotepadBuffer& buffer() const { return m_buffer; }
    std::size_t capacity() const { return m_buffer.capacity(); }

    // --- the edit line ------------------------------------------------------------
    bool edit_line_out() const { return m_edit_out; }
    // Takes the line at the current position out into the edit line.
    void fetch_edit_line();
    // A blank edit line is out, to go in front of the line at the current position.
    void open_blank_edit_line();
    // Gives the edit line up: it is not put back.
    void drop_edit_line() { m_edit_out = false; }
    // Puts the edit line back unless the margin refuses it; then it stays out.
    NotepadBuffer::Store store_edit_line();
    // Puts it back past the margin, within the reserve; false, with the line
    // still out, when even the reserve has no room.
    bool store_edit_line_in_reserve();
    // Puts it back whatever the margin and reserve say.
    void store_edit_line_at_any_cost();
    // Stores an edit line that is out, in the reserve or else at any cost, so
    // nothing typed is lost when the Note Pad is left or the run ends; a blank
    // line that would be the notepad's only one is given up instead.
    void put_back();
    // The edit line is out, blank, and the notepad holds nothing else.
    bool only_a_blank_line() const { return m_edit_out && m_buffer.used() == 1 && m_buffer.edit_line_blank(); }

private:
    NotepadBuffer m_buffer;
    std::string m_name{kDefaultName};
    bool m_edit_out = false;
};

}  // namespace kelm::notepad
