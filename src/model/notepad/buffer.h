// SPDX-License-Identifier: MIT
// The notepad buffer: the text as NUL-terminated lines of 1 to 40 characters
// ended by an empty string, the edit line taken out under the cursor, the
// current and top positions, and the capacity rules. No screen here.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace kelm::notepad {

class NotepadBuffer {
public:
    static constexpr int kLineWidth = 40;
    // A store is refused while this many free bytes or fewer remain.
    static constexpr std::size_t kStoreMargin = 200;
    // The text never grows past capacity - kReserve: room to put a whole edit
    // line back and to write the two bytes that follow the text in the file.
    static constexpr std::size_t kFileTail = 2;
    static constexpr std::size_t kReserve = kLineWidth + 1 + kFileTail;

    enum class Store { kRefused, kStored, kStoredAlmostFull };
    using EditLine = std::array<std::uint8_t, kLineWidth + 1>;

    explicit NotepadBuffer(std::size_t capacity);

    std::size_t capacity() const { return m_bytes.size(); }
    // The used length: the text end, counting the terminating NUL.
    std::size_t used() const { return m_text_end; }
    bool almost_full() const;

    // Zero-fills the buffer and puts every position at its start (an empty notepad).
    void clear();
    // The whole buffer, for a file to be read into after clear().
    std::span<std::uint8_t> load_area() { return m_bytes; }
    // Makes the loaded bytes a sound text (see buffer.cpp for how bad data is cut).
    void adopt_loaded_text();
    // The file image: the text through its terminator and the two bytes after it.
    std::span<const std::uint8_t> file_image() const;

    // --- positions (byte offsets from the start) -------------------------------------
    std::size_t current() const { return m_current; }
    std::size_t top() const { return m_top; }
    void set_current(std::size_t pos) { m_current = pos; }
    void set_top(std::size_t pos) { m_top = pos; }
    bool at_terminator(std::size_t pos) const { return m_bytes[pos] == 0; }
    std::string_view line_at(std::size_t pos) const;
    // The start of the line after the one at pos (pos itself at the terminator).
    std::size_t next_line(std::size_t pos) const;
    // The start of the line before pos; pos must be past the start.
    std::size_t previous_line(std::size_t pos) const;
    // The start of the last line, or of the terminator when the text is empty.
    std::size_t last_line() const;
    // The number of lines before pos, and the start of the line with that number.
    int line_number(std::size_t pos) const;
    std::size_t line_start(int number) const;

    // --- the edit line ------------------------------------------------------------------
    EditLine& edit_line() { return m_edit; }
    const EditLine& edit_line() const { return m_edit; }
    void blank_edit_line();
    // Moves the line at the current position into the edit line.
    void fetch_edit_line();
    // Puts the trimmed edit line back at the current position, unless 200 free
    // bytes or fewer remain without it.
    Store store_edit_line();
    // Whether store_edit_line would refuse now.
    bool store_refused() const { return m_text_end + kStoreMargin >= capacity(); }
    // Puts it back regardless of the margin, as long as the text stays within the
    // reserve; false (nothing changed) otherwise.
    bool store_edit_line_in_reserve();
    // Puts it back whatever the margin and reserve say, cutting it only if the
    // buffer itself has no room: for the last save before the program ends.
    void store_edit_line_at_any_cost();
    // Whether an edit line of that trimmed length can go back whole, with the
    // file's two bytes after the text: the most the editor lets a line grow.
    bool edit_line_fits(int length) const;
    bool edit_line_blank() const;
    // The trimmed length: up to the last non-blank, at least one character.
    int trimmed_length() const;
    void insert_blank(int col);
    void delete_character(int col);

private:
    void insert_edit_line(int length);

    std::vector<std::uint8_t> m_bytes;
    std::size_t m_text_end = 1;
    std::size_t m_current = 0;
    std::size_t m_top = 0;
    EditLine m_edit{};
};

}  // namespace kelm::notepad
