// SPDX-License-Identifier: MIT
#include "model/calculator/machine.h"

#include "storage/storage.h"

namespace kelm::calculator {

namespace {
// Chains calculations one entry at a time: each operator key applies the operator left by the key
// before it, then waits for the next number itself. A total or a clear ends that chain. Only the
// tape is loaded and saved; the accumulator and pending operator are not.
constexpr std::string_view kTapeFile = "CALC    MRT";
}  // namespace

// Clearing comes first because the tape's end is searched for on the assumption that bytes beyond
// the file are zero; take_loaded then sets that end.
void AddingMachine::load(storage::Storage& storage) {
    m_tape.clear_buffer();
    storage.load_file(kTapeFile, m_tape.buffer());
    m_tape.take_loaded();
}

void AddingMachine::save(storage::Storage& storage) const { storage.save_file(kTapeFile, m_tape.file_image()); }

void AddingMachine::add_tape_line(std::string_view line, LineKind kind) {
    if (m_line_hook) m_line_hook(line, kind);
    m_tape.add_line(line);
}

// The accumulator under the pending operator and the entry. Enter pending
// leaves it as it is: the number is on the tape but not in the sum.
Value AddingMachine::combine(Value entry) const {
    switch (m_operator) {
    case '+': return wrap_add(m_accumulator, entry);
    case '-': return wrap_subtract(m_accumulator, entry);
    case '*': return multiply(m_accumulator, entry);
    case '/': return divide(m_accumulator, entry);
    default: return m_accumulator;
    }
}

void AddingMachine::take_operator(int key, std::string_view line) {
    add_tape_line(line, LineKind::kEntry);
    const std::string_view entry = line.substr(0, line.empty() ? 0 : line.size() - 1);
    if (!entry.empty()) {
        const Value value = parse_entry(entry);
        // With nothing pending the entry replaces the accumulator: "5+" loads 5000, then "3=" adds
        // 3000 to make 8000.
        m_accumulator = m_pending ? combine(value) : value;
    }
    m_operator = key;
    m_pending = true;
}

void AddingMachine::total() {
    add_tape_line(kRuleLine, LineKind::kRule);
    // The accumulator survives, so an operator typed alone carries on from the total, while a new
    // number replaces it.
    m_operator = 0;
    m_pending = false;
    add_tape_line(format_value(m_accumulator) + ' ', LineKind::kTotal);
}

void AddingMachine::clear() {
    add_tape_line(kClearLine, LineKind::kClear);
    m_accumulator = 0;
    m_operator = 0;
    m_pending = false;
}

void AddingMachine::tear() {
    m_tape.tear();
    add_tape_line(kTearLine, LineKind::kTear);
    clear();
}

}  // namespace kelm::calculator
