// SPDX-License-Identifier: MIT
// Screen codes: a module and the sub-screen to open in it. The modules are
// the function menu and the four windows; only the appointment book has more
// than one screen. A screen leaves by naming the screen code to go to.
#pragma once

#include <cstdint>
#include <optional>

namespace kelm::console {

enum class Module : std::uint8_t { kMenu = 0, kAppointments = 1, kNotePad = 2, kRolodisk = 3, kCalculator = 4 };
inline constexpr int kModuleCount = 5;

constexpr int number_of(Module m) { return static_cast<int>(m); }

enum class SubScreen : std::uint8_t {
    kResume = 0,  // the module's resume state: the screen it was left at
    kFirst = 1,   // the one screen of the Note Pad, the Rolodisk and the Calculator
    // The appointment book's screens.
    kMonthSelection = 1,
    kPerpetualList = 2,
    kMonthCalendar = 3,
    kDayList = 4,
    kCalendarFromDayList = 5,  // the month calendar, reached back from the day list
};

constexpr int number_of(SubScreen s) { return static_cast<int>(s); }

struct ScreenCode {
    Module module = Module::kMenu;
    SubScreen sub = SubScreen::kResume;
    bool operator==(const ScreenCode&) const = default;
};

inline constexpr ScreenCode kFunctionMenu{Module::kMenu, SubScreen::kResume};

// A module's screen as it was left.
constexpr ScreenCode resume(Module m) { return {m, SubScreen::kResume}; }
// One of the appointment book's screens.
constexpr ScreenCode book_screen(SubScreen s) { return {Module::kAppointments, s}; }

// Where a key that leaves a screen goes: F1..F4 to the other modules as they
// were left, F10 to help over the screen, Esc to the screen one step back.
struct Leaving {
    bool help = false;
    ScreenCode target;
};

// The leaving meaning of a key in a screen of module `own` whose Esc goes to
// `back`; nothing for any other key, and for the function key of `own` itself.
std::optional<Leaving> leaving_key(int key, Module own, ScreenCode back);

}  // namespace kelm::console
