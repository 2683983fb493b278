// SPDX-License-Identifier: MIT
// Calculator values: signed 32-bit counts of thousandths (12.5 is 12500).
// All arithmetic wraps around modulo 2^32; overflow shows only when a value
// is formatted.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kelm::calculator {

using Value = std::int32_t;

// The largest value shown with its digits; anything above is "*OVERFLOW*".
inline constexpr Value kShowLimit = 2000000000;

Value wrap_add(Value a, Value b);
Value wrap_subtract(Value a, Value b);

// Digits with at most one point, in thousandths; decimals past the third and
// anything after a second point are ignored. An empty text gives 0.
Value parse_entry(std::string_view text);

// a x e in thousandths; trailing zeros are taken off first so that the
// 32-bit product overflows less often.
Value multiply(Value a, Value e);

// a / e in thousandths, truncated toward zero; by zero: -0.001 for a >= 0,
// +0.001 for a < 0.
Value divide(Value a, Value e);

// At most 11 characters: an optional "-", the whole part, a point and two
// decimals (the third is dropped), or "*OVERFLOW*" above 2000000.000.
std::string format_value(Value v);

}  // namespace kelm::calculator
