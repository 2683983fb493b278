// SPDX-License-Identifier: MIT
// The terminal type's description, read from terminfo through ncurses' tinfo
// library: every control string the terminal output sends and every key
// string the key decoder knows.
#pragma once

#include <string>
#include <vector>

#include "platform/failure.h"
#include "platform/terminal/keys.h"
#include "platform/terminal/output.h"

namespace kelm::platform {

struct TerminalCaps {
    ControlStrings draw;
    std::string smcup, rmcup;  // the alternate screen on and off
    std::string smkx, rmkx;    // keypad transmit mode on and off
    std::string cnorm;         // the cursor shown normally
    std::string bel;
    std::string enacs;  // makes the line-drawing set ready for smacs
    std::string acsc;   // the line-drawing set's characters, in pairs: its own, then the terminal's
    int colours = 0;
    int rows = 0;  // the size the description gives
    int cols = 0;
    std::vector<KeyString> keys;
};

// Loads the description of the terminal type in TERM. When there is none, or
// it cannot place the cursor, the failure says so in one line for the user.
Expected<TerminalCaps> load_terminal_caps();

}  // namespace kelm::platform
