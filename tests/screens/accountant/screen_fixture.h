// SPDX-License-Identifier: MIT
// The appointment book's screen tests: an organiser to drive screens
// directly, and helpers that reach a screen by keys and read the window.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "support/harness.h"
#include "support/records.h"

namespace kelm::test {

// An organiser that is never started, whose appointment screens the test
// drives directly (the keys they read come from the queue): today is 15 March
// 1985 and so is the viewed date.
class BookScreenTest : public ::testing::Test {
protected:
    BookScreenTest() {
        view(1985, 3, 15);
        s.organiser().switchboard().set_today(calendar::pack_date(1985, 3, 15));
    }

    accountant::screens::BookScreens& screens() { return s.organiser().appointments(); }
    void view(int year, int month, int day) { screens().viewed() = {day, month, year}; }
    void queue(std::string_view keys) {
        for (char c : keys) s.platform().push_key(static_cast<unsigned char>(c));
    }
    void queue_key(int k) { s.platform().push_key(k); }

    Harness s;
};

inline constexpr std::uint8_t kWindowColour = console::readable_settings().module_colour(console::Module::kAppointments);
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
