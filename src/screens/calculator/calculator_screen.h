// SPDX-License-Identifier: MIT
// The Calculator screen: five tape lines over the entry row and the caption,
// the entry with its operator keys, and the tape printout of F8. The sums and
// the tape belong to the AddingMachine.
#pragma once

#include <string>
#include <string_view>

#include "console/console.h"
#include "console/navigator.h"
#include "model/calculator/machine.h"

namespace kelm::calculator::screens {

class CalculatorScreen {
public:
    // Shows every new tape line of the machine as it is added.
    CalculatorScreen(console::ScreenContext& ctx, AddingMachine& machine);
    CalculatorScreen(const CalculatorScreen&) = delete;
    CalculatorScreen& operator=(const CalculatorScreen&) = delete;

    void draw_window();
    // The Calculator screen: runs until a key leaves it.
    void open();

private:
    // An entry as it ended: the key, and the tape line when that is an operator.
    struct Entry {
        int key;
        std::string line;
    };

    Entry read_entry();
    void show_entry(std::string_view entry);
    void show_new_line(std::string_view line, LineKind kind);
    void put_tape_line(std::string_view line);
    void show_tape_line(std::string_view line);
    void print_tape();

    console::ScreenContext& m_ctx;
    console::Console& m_con;
    AddingMachine& m_machine;
};

}  // namespace kelm::calculator::screens
