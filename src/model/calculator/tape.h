// SPDX-License-Identifier: MIT
// The paper tape: NUL-terminated lines, newest first, in a 1000-byte buffer,
// ended by the end mark 26. CALC.MRT holds the buffer from its start through
// the end mark and one byte more.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace kelm::calculator {

class Tape {
public:
    static constexpr std::size_t kCapacity = 1000;
    // Before a line is added, older lines are dropped until no more than this is used.
    static constexpr std::size_t kKeptLength = 976;
    // The longest line the system writes.
    static constexpr std::size_t kLineLength = 13;
    static constexpr std::uint8_t kEndMark = 26;

    Tape() { clear_buffer(); }

    // Zeroes the buffer and leaves the empty tape: the end mark alone.
    void clear_buffer();
    // The whole buffer, for loading the file into it; take_loaded follows.
    std::span<std::uint8_t> buffer() { return m_bytes; }
    // Finds the end mark after a load. A tape without one ends after the
    // file's last line; one with more than a tape can hold keeps its newest
    // whole lines within 976 bytes.
    void take_loaded();
    // The bytes of the file: the start through the end mark, and one more.
    std::span<const std::uint8_t> file_image() const { return std::span(m_bytes).first(m_end + 2); }

    // Puts the line at the head, after dropping the oldest lines beyond 976 bytes.
    void add_line(std::string_view line);
    // Empties the tape.
    void tear();

    // Bytes before the end mark.
    std::size_t used() const { return m_end; }
    // The lines, newest first.
    std::vector<std::string_view> lines() const;

private:
    std::size_t end_of_lines() const;
    void drop_oldest_line();
    void put_end_mark(std::size_t at);

    std::array<std::uint8_t, kCapacity> m_bytes{};
    std::size_t m_end = 0;
};

}  // namespace kelm::calculator
