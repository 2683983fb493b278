#include "calculator/calculator.h"

#include "shell/placeholder.h"

namespace kelm::calculator {

Calculator::Calculator(shell::Context& ctx) : m_ctx(ctx), m_con(ctx.console) {}

void Calculator::load_tape() {
    m_tape.fill(0);
    m_tape[0] = 26;
    m_ctx.storage.load_file("CALC    MRT", m_tape);
    m_tape_end = 0;
}

void Calculator::save_tape() {
    m_ctx.storage.save_file("CALC    MRT", std::span(m_tape).first(m_tape_end + 2));
}

void Calculator::draw_window() {
    for (int row = 0; row < 7; ++row) {
        m_con.go_to_in_window(0, row);
        m_con.blank_cells(14);
    }
}

void Calculator::open() { shell::run_placeholder_screen(m_ctx, "Calculator", 0); }

}  // namespace kelm::calculator
