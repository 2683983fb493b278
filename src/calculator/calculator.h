// The adding machine: values in thousandths with 32-bit wrap-around, the
// pending operator, the paper tape of newest-first lines kept in CALC.MRT,
// the Calculator screen and the tape printout.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "model/calculator/machine.h"
#include "console/console.h"
#include "console/navigator.h"
#include "storage/storage.h"

namespace kelm::calculator {

class Calculator {
public:
    explicit Calculator(console::ScreenContext& ctx);
    Calculator(const Calculator&) = delete;
    Calculator& operator=(const Calculator&) = delete;

    // --- used by the shell --------------------------------------------------
    void load_tape();
    void save_tape();
    void draw_window();
    void open();

    AddingMachine& machine() { return m_machine; }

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
    AddingMachine m_machine;
};

}  // namespace kelm::calculator
