// SPDX-License-Identifier: MIT
// The adding machine: the accumulator, the pending operator and the tape,
// which CALC.MRT keeps. Every line goes through the line hook first (the
// screen shows it and scrolls), then onto the head of the tape.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "model/calculator/arithmetic.h"
#include "model/calculator/tape.h"

namespace kelm::storage {
class Storage;
}

namespace kelm::calculator {

// How a new tape line is shown before it goes onto the tape.
enum class LineKind {
    kEntry,  // a number and its operator, or an operator alone: already on the entry row
    kRule,   // shown from column 0
    kTotal,  // right-aligned in 13 columns
    kClear,  // shown from column 0
    kTear,   // shown from column 0
};

inline constexpr std::string_view kRuleLine = " ------------";
inline constexpr std::string_view kClearLine = " ** CLEAR **";
inline constexpr std::string_view kTearLine = " ** TEAR **";

// The keys that end an entry and combine it with the accumulator.
constexpr bool is_operator_key(int key) {
    return key == '+' || key == '-' || key == '*' || key == '/' || key == '=' || key == 13;
}

class AddingMachine {
public:
    using LineHook = std::function<void(std::string_view line, LineKind kind)>;

    void set_line_hook(LineHook hook) { m_line_hook = std::move(hook); }

    // Fills the tape from CALC.MRT: a missing file leaves the empty tape, a
    // damaged one is cut to what fits.
    void load(storage::Storage& storage);
    // Writes the tape's file image; throws storage::SaveFailed.
    void save(storage::Storage& storage) const;

    // Ends an entry: line is the entry's characters (possibly none) and the
    // operator's character. Loads or combines the entry, then makes the
    // operator pending.
    void take_operator(int key, std::string_view line);
    // The rule and the total; the screen runs it while "=" is pending.
    void total();
    void clear();
    void tear();

    Value accumulator() const { return m_accumulator; }
    bool total_pending() const { return m_pending && m_operator == '='; }
    Tape& tape() { return m_tape; }
    const Tape& tape() const { return m_tape; }

private:
    void add_tape_line(std::string_view line, LineKind kind);
    Value combine(Value entry) const;

    Tape m_tape;
    Value m_accumulator = 0;
    int m_operator = 0;
    bool m_pending = false;
    LineHook m_line_hook;
};

}  // namespace kelm::calculator
