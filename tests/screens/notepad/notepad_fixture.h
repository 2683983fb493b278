// SPDX-License-Identifier: MIT
// A harness opened on the Note Pad, with helpers for the notepad file and window.
#pragma once

#include <string>
#include <vector>

#include "console/display_settings.h"
#include "model/notepad/notepad_file.h"
#include "support/harness.h"

namespace kelm::test {

// Numbered lines "line01", "line02", ...
inline std::vector<std::string> numbered_lines(int count) {
    std::vector<std::string> lines;
    for (int i = 1; i <= count; ++i) lines.push_back((i < 10 ? "line0" : "line") + std::to_string(i));
    return lines;
}

inline constexpr std::uint8_t kHighlight =
    console::readable_settings()[console::DisplaySettings::kHighlightColour] & 0xFF;
inline constexpr std::uint8_t kNotePadColour = console::readable_settings().module_colour(console::Module::kNotePad);
// Row 15 of the Note Pad window at 80 columns, where its messages appear.
inline const std::string kFrameRow = std::string(25, '\xCD') + '\xCB' + std::string(14, '\xCD');

struct NotePadRun {
    explicit NotePadRun(const std::vector<std::string>& lines = {}, int screen_columns = 80)
        : columns(screen_columns) {
        s.write_readable_config(columns);
        if (!lines.empty()) s.write_file("NOTES.NP", notepad_file(lines));
    }
    // Starts at the function menu (past the notices of files that were cut) and
    // enters the Note Pad.
    void enter(CutNotices notices = {}) {
        s.start_at_menu("3/15/85", notices);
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
    std::vector<std::string> saved_lines(const std::string& name = "NOTES.NP") { return notepad_lines(s.read_file(name)); }

    int columns;
    Harness s;
};

}  // namespace kelm::test
