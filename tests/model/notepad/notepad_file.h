// SPDX-License-Identifier: MIT
// Notepad files as tests write and read them: the lines, each with its NUL,
// then the empty string and the two bytes that follow it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kelm::test {

inline std::vector<std::uint8_t> notepad_file(const std::vector<std::string>& lines) {
    std::vector<std::uint8_t> file;
    for (const std::string& line : lines) {
        file.insert(file.end(), line.begin(), line.end());
        file.push_back(0);
    }
    file.insert(file.end(), {0, 0, 0});
    return file;
}

// The text lines of a notepad file, up to the empty string.
inline std::vector<std::string> notepad_lines(const std::vector<std::uint8_t>& file) {
    std::vector<std::string> lines;
    std::string line;
    for (std::uint8_t b : file) {
        if (b != 0) {
            line.push_back(static_cast<char>(b));
            continue;
        }
        if (line.empty()) break;
        lines.push_back(line);
        line.clear();
    }
    return lines;
}

}  // namespace kelm::test
