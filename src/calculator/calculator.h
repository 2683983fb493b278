// The adding machine: values in thousandths with 32-bit wrap-around, the
// pending operator, the paper tape of newest-first lines kept in CALC.MRT,
// the Calculator screen and the tape printout.
#pragma once

#include <array>
#include <cstdint>

#include "shell/context.h"

namespace kelm::calculator {

class Calculator {
public:
    explicit Calculator(shell::Context& ctx);

    // --- used by the shell --------------------------------------------------
    void load_tape();
    void save_tape();
    void draw_window();
    void open();

private:
    shell::Context& m_ctx;
    console::Console& m_con;
    std::array<std::uint8_t, 1000> m_tape{};
    std::size_t m_tape_end = 0;
};

}  // namespace kelm::calculator
