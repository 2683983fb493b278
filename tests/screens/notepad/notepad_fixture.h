// A harness opened on the Note Pad, with helpers for the notepad file and window.
#pragma once

#include <string>
#include <vector>

#include "support/harness.h"

namespace kelm::test {

// The file image of a notepad: each line and its NUL, the empty string, two bytes.
inline std::vector<std::uint8_t> notepad_file(const std::vector<std::string>& lines) {
    std::vector<std::uint8_t> file;
    for (const std::string& line : lines) {
        file.insert(file.end(), line.begin(), line.end());
        file.push_back(0);
    }
    file.insert(file.end(), {0, 0, 0});
    return file;
}

// Numbered lines "line01", "line02", ...
inline std::vector<std::string> numbered_lines(int count) {
    std::vector<std::string> lines;
    for (int i = 1; i <= count; ++i) lines.push_back((i < 10 ? "line0" : "line") + std::to_string(i));
    return lines;
}

inline constexpr std::uint8_t kHighlight = 0x0E;
inline constexpr std::uint8_t kNotePadColour = 0x2F;
// Row 15 of the Note Pad window at 80 columns, where its messages appear.
inline const std::string kFrameRow = std::string(25, '\xCD') + '\xCB' + std::string(14, '\xCD');

struct NotePadRun {
    explicit NotePadRun(const std::vector<std::string>& lines = {}, int columns = 80) : columns(columns) {
        s.write_readable_config(columns);
        if (!lines.empty()) s.write_file("NOTES.NP", notepad_file(lines));
    }
    // Starts at the function menu and enters the Note Pad.
    void enter() {
        s.start_at_menu();
        s.press(key::kF2);
    }
    int left() const { return columns == 80 ? 40 : 0; }
    int page() const { return columns == 80 ? 0 : 1; }
    // A window row without its trailing blanks.
    std::string row(int r) {
        std::string text = s.text(left(), r, 40, page());
        text.erase(text.find_last_not_of(' ') + 1);
        return text;
    }
    std::vector<std::string> rows(int from, int to) {
        std::vector<std::string> out;
        for (int r = from; r <= to; ++r) out.push_back(row(r));
        return out;
    }
    bool marked(int col, int r) { return s.attr(left() + col, r, page()) == kHighlight; }
    // The text lines of the notepad file after the program has ended.
    std::vector<std::string> saved_lines(const std::string& name = "NOTES.NP") {
        std::vector<std::uint8_t> file = s.read_file(name);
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

    int columns;
    Harness s;
};

}  // namespace kelm::test
