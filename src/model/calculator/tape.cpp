// SPDX-License-Identifier: MIT
#include "model/calculator/tape.h"

#include <algorithm>
#include <cstring>

namespace kelm::calculator {

namespace {

// The most a tape holds before its end mark: 976 kept bytes and one new line.
constexpr std::size_t kMostUsed = Tape::kKeptLength + Tape::kLineLength + 1;

}  // namespace

void Tape::clear_buffer() {
    m_bytes.fill(0);
    put_end_mark(0);
}

void Tape::put_end_mark(std::size_t at) {
    m_bytes[at] = kEndMark;
    m_end = at;
}

void Tape::take_loaded() {
    const auto mark = std::find(m_bytes.begin(), m_bytes.end(), kEndMark);
    auto end = static_cast<std::size_t>(mark - m_bytes.begin());
    if (mark == m_bytes.end()) end = end_of_lines();
    if (end <= kMostUsed) {
        put_end_mark(end);
        return;
    }
    // No end mark where the system puts one: keep the lines that end by byte 976.
    const auto kept = m_bytes.begin() + kKeptLength;
    const auto last_nul = std::find(std::make_reverse_iterator(kept), m_bytes.rend(), 0);
    const auto cut = static_cast<std::size_t>(m_bytes.rend() - last_nul);
    std::fill(m_bytes.begin() + cut, m_bytes.end(), 0);
    put_end_mark(cut);
}

// Without an end mark the tape ends after the last line the file holds: its
// last character and the NUL after it (the rest of the buffer is zeroes).
std::size_t Tape::end_of_lines() const {
    const auto last = std::find_if(m_bytes.rbegin(), m_bytes.rend(), [](std::uint8_t b) { return b != 0; });
    if (last == m_bytes.rend()) return 0;
    return std::min(static_cast<std::size_t>(m_bytes.rend() - last) + 1, kCapacity);
}

// The end mark goes over the first character of the last line before it.
void Tape::drop_oldest_line() {
    std::size_t start = m_end - 1;
    while (start > 0 && m_bytes[start - 1] != 0) --start;
    put_end_mark(start);
}

void Tape::add_line(std::string_view line) {
    line = line.substr(0, kLineLength);
    while (m_end > kKeptLength) drop_oldest_line();
    const std::size_t shift = line.size() + 1;
    std::memmove(m_bytes.data() + shift, m_bytes.data(), m_end + 1);
    std::memcpy(m_bytes.data(), line.data(), line.size());
    m_bytes[line.size()] = 0;
    m_end += shift;
}

void Tape::tear() { put_end_mark(0); }

std::vector<std::string_view> Tape::lines() const {
    std::vector<std::string_view> lines;
    const char* text = reinterpret_cast<const char*>(m_bytes.data());
    for (std::size_t at = 0; at < m_end;) {
        const auto nul =
            static_cast<std::size_t>(std::find(m_bytes.begin() + at, m_bytes.begin() + m_end, 0) - m_bytes.begin());
        lines.emplace_back(text + at, nul - at);
        at = nul + 1;
    }
    return lines;
}

}  // namespace kelm::calculator
