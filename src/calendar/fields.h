// SPDX-License-Identifier: MIT
// Times of day (hour x 100 + minute), money amounts in 12 packed BCD digits,
// and whole numbers: parsed from typed text and formatted in their columns.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace kelm::calendar {

using Amount = std::array<std::uint8_t, 6>;

// The leading number of a text: blanks and tabs skipped, a sign, digits.
std::int16_t leading_number(std::string_view text);
// The leading number when it lies in 1..maximum, else 0.
int bounded_number(std::string_view text, int maximum);

std::int16_t parse_time(std::string_view text);
// Eight columns: " 9:30A  ", "12:00P  "; blanks for no time or an impossible one.
std::string format_time(int t);

// Fills the amount from a typed text; returns 2 when a T was typed, else 0.
int parse_amount(std::string_view text, Amount& a);
// Eleven columns: eight integer digits without leading zeros, the point and
// the hundredths; blanks for a zero amount.
std::string format_amount(const Amount& a);
void add_amounts(Amount& sum, const Amount& a, const Amount& b);
inline bool is_zero(const Amount& a) { return a == Amount{}; }

// The number right-aligned in width columns (wider when it needs more).
std::string format_right_aligned(int n, int width);

}  // namespace kelm::calendar
