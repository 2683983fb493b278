// Times of day (hour x 100 + minute), money amounts in 12 packed BCD digits,
// and whole numbers: reading them from fields and printing them in columns.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace kelm::console { class Console; }

namespace kelm::calendar {

using Amount = std::array<std::uint8_t, 6>;

// The leading number of a text: blanks and tabs skipped, a sign, digits.
std::int16_t leading_number(std::string_view text);

std::int16_t parse_time(std::string_view text);
std::int16_t read_time(console::Console& con);
void print_time(console::Console& con, int t);

// Fills the amount from a typed text; returns 2 when a T was typed, else 0.
int parse_amount(std::string_view text, Amount& a);
int read_amount(console::Console& con, Amount& a);
void print_amount(console::Console& con, const Amount& a);
void add_amounts(Amount& sum, const Amount& a, const Amount& b);
inline bool is_zero(const Amount& a) { return a == Amount{}; }

void print_number(console::Console& con, int n);
void print_number_right_aligned(console::Console& con, int n, int width);
std::int16_t read_number(console::Console& con);
int read_bounded_number(console::Console& con, int maximum);

}  // namespace kelm::calendar
