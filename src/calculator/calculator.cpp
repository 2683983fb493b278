#include "calculator/calculator.h"

namespace kelm::calculator {

namespace {

constexpr std::string_view kTapeFile = "CALC    MRT";

}  // namespace

Calculator::Calculator(console::ScreenContext& ctx) : m_ctx(ctx), m_con(ctx.console) {
    m_machine.set_line_hook([this](std::string_view line, LineKind kind) { show_new_line(line, kind); });
}

// A missing file leaves the empty tape; a damaged one is cut to what fits.
void Calculator::load_tape() {
    Tape& tape = m_machine.tape();
    tape.clear_buffer();
    m_ctx.storage.load_file(kTapeFile, tape.buffer());
    tape.take_loaded();
}

void Calculator::save_tape() { m_ctx.storage.save_file(kTapeFile, m_machine.tape().file_image()); }

}  // namespace kelm::calculator
