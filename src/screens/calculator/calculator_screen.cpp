// SPDX-License-Identifier: MIT
#include "screens/calculator/calculator_screen.h"

#include "platform/keys.h"

namespace kelm::calculator::screens {

namespace {

constexpr std::string_view kLegend = "Enter numbers or +,-,/,=,ESC  F8-List  ";
constexpr std::string_view kCaption = " *CALCULATOR*";
constexpr std::string_view kEndLine = "  *** END ***";
constexpr int kWindowWidth = 14;
constexpr int kEntryRow = 5;
constexpr int kTapeRows = 5;
constexpr std::size_t kEntryLength = 10;
// Enter's mark on a tape line is the character 13; the screen shows it as ◄.
constexpr std::uint8_t kEnterGlyph = 17;

// What a tape character shows as: none of them may move the cursor or the
// print head, and paper gets no control characters.
std::uint8_t tape_glyph(std::uint8_t c, bool printing) {
    if (c >= 32) return c;
    if (printing) return ' ';
    if (c == 13) return kEnterGlyph;
    return c == 7 || c == 8 || c == 10 ? ' ' : c;
}

std::optional<console::Leaving> leaving(int k) {
    return console::leaving_key(k, console::Module::kCalculator, console::kFunctionMenu);
}

}  // namespace

CalculatorScreen::CalculatorScreen(console::ScreenContext& ctx, AddingMachine& machine)
    : m_ctx(ctx), m_con(ctx.console), m_machine(machine) {
    m_machine.set_line_hook([this](std::string_view line, LineKind kind) { show_new_line(line, kind); });
}

// Blanks the window, writes the caption and the five newest tape lines, the
// newest on row 4, or the end line where the tape ends.
void CalculatorScreen::draw_window() {
    for (int row = 0; row < 7; ++row) {
        m_con.go_to_in_window(0, row);
        m_con.blank_cells(kWindowWidth);
    }
    m_con.print_string(kCaption);
    const std::vector<std::string_view> lines = m_machine.tape().lines();
    for (int i = 0; i < kTapeRows; ++i) {
        m_con.go_to_in_window(0, kTapeRows - 1 - i);
        if (i == static_cast<int>(lines.size())) {
            m_con.print_string(kEndLine);
            return;
        }
        show_tape_line(lines[i]);
    }
}

// A tape line right-aligned in 13 columns, on the screen or on paper.
void CalculatorScreen::put_tape_line(std::string_view line) {
    line = line.substr(0, Tape::kLineLength);
    m_con.print_spaces(static_cast<int>(Tape::kLineLength - line.size()));
    for (char c : line) m_con.put_character(tape_glyph(static_cast<std::uint8_t>(c), m_con.print_mode()));
}

// A tape line in the window: right-aligned in 13 columns, then a blank.
void CalculatorScreen::show_tape_line(std::string_view line) {
    put_tape_line(line);
    m_con.print_blank();
}

// Shows a new tape line on the entry row, then scrolls it up into the tape window.
void CalculatorScreen::show_new_line(std::string_view line, LineKind kind) {
    if (kind != LineKind::kEntry) {
        m_con.go_to_in_window(0, kEntryRow);
        m_con.blank_cells(kWindowWidth);
        if (kind == LineKind::kTotal)
            show_tape_line(line);
        else
            m_con.print_string(line);
    }
    m_con.scroll_window(0, 0, kWindowWidth - 1, kEntryRow, true);
}

void CalculatorScreen::open() {
    draw_window();
    m_con.set_num_lock(true);
    m_con.set_legend_line2(kLegend);
    m_con.show_legends(0);
    for (;;) {
        if (m_machine.total_pending()) m_machine.total();
        const Entry entry = read_entry();
        if (const auto leave = leaving(entry.key)) return m_ctx.navigator.follow(*leave);
        if (entry.key == key::kF8) return print_tape();
        if (is_operator_key(entry.key)) m_machine.take_operator(entry.key, entry.line);
    }
}

// The entry right-aligned to end in column 11 of the entry row.
void CalculatorScreen::show_entry(std::string_view entry) {
    m_con.go_to_in_window(0, kEntryRow);
    m_con.blank_cells(kWindowWidth);
    m_con.print_spaces(static_cast<int>(12 - entry.size()));
    m_con.print_string(entry);
}

// Reads digits and points until an operator key, C, T or a key that leaves
// the screen; C and T are carried out here.
CalculatorScreen::Entry CalculatorScreen::read_entry() {
    std::string entry;
    for (;;) {
        show_entry(entry);
        const int k = m_con.wait_for_key();
        if ((k >= '0' && k <= '9') || k == '.') {
            if (entry.size() < kEntryLength) {
                entry += static_cast<char>(k);
                m_con.put_character(static_cast<std::uint8_t>(k));
            }
        } else if (k == key::kBackspace) {
            if (!entry.empty()) {
                m_con.rub_out();
                entry.pop_back();
            }
        } else if (is_operator_key(k)) {
            entry += static_cast<char>(k);
            m_con.put_character(tape_glyph(static_cast<std::uint8_t>(k), false));
            return {k, entry};
        } else if (k == 'C' || k == 'c') {
            m_machine.clear();
            return {k, {}};
        } else if (k == 'T' || k == 't') {
            m_machine.tear();
            return {k, {}};
        } else if (k == key::kF8 || leaving(k)) {
            return {k, {}};
        }
    }
}

// F8: asks, then prints the tape from its torn-off end down to the newest line.
void CalculatorScreen::print_tape() {
    m_con.show_legends(8);
    m_con.go_to_in_window(0, kEntryRow);
    m_con.blank_cells(kWindowWidth);
    m_con.print_string("Print? >> ");
    if (m_con.read_key() == 'Y') {
        m_con.put_character('Y');
        m_con.set_print_mode(true);
        m_con.print_string(kEndLine);
        m_con.new_line();
        const std::vector<std::string_view> lines = m_machine.tape().lines();
        for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
            put_tape_line(*line);
            m_con.new_line();
        }
        m_con.set_print_mode(false);
    }
    m_con.show_legends(0);
}

}  // namespace kelm::calculator::screens
