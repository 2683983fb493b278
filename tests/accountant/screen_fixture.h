// A running organiser for the appointment book's screen tests, with helpers
// that reach a screen by keys and read the window.
#pragma once

#include <string>

#include "book_fixture.h"

namespace kelm::test {

inline constexpr std::uint8_t kWindowColour = 0x1F;     // the book's colour in the readable settings
inline constexpr std::uint8_t kHighlightColour = 0x0E;

// Starts at the function menu on the date given and opens the book's month selection.
inline void open_month_selection(Harness& s, std::string_view today) {
    s.write_readable_config();
    s.start_at_menu(today);
    s.press(key::kF1);
}

// From the menu: month selection, Enter (calendar), Enter (day list of today).
inline void open_day_list(Harness& s, std::string_view today) {
    open_month_selection(s, today);
    s.press(key::kEnter);
    s.press(key::kEnter);
}

// The text of a window line, without the frame.
inline std::string line(Harness& s, int row) { return s.text(0, row, 39); }

inline std::string trimmed(std::string text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

}  // namespace kelm::test
