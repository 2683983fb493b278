// SPDX-License-Identifier: MIT
#include "model/calculator/arithmetic.h"

namespace kelm::calculator {

namespace {

// The 32-bit two's-complement value of a wider result.
Value wrap(std::int64_t v) { return static_cast<Value>(static_cast<std::uint32_t>(v)); }

// The product is formed unsigned, where overflow wraps modulo 2^32; overflow in signed arithmetic
// would be undefined.
Value wrap_multiply(Value a, Value b) {
    return static_cast<Value>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}

Value times_ten_plus(Value v, int digit) { return wrap_add(wrap_multiply(v, 10), digit); }

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

Value wrap_add(Value a, Value b) { return wrap(std::int64_t{a} + b); }

Value wrap_subtract(Value a, Value b) { return wrap(std::int64_t{a} - b); }

Value parse_entry(std::string_view text) {
    Value value = 0;
    std::size_t i = 0;
    for (; i < text.size() && is_digit(text[i]); ++i) value = times_ten_plus(value, text[i] - '0');
    int decimals = 0;
    if (i < text.size() && text[i] == '.') {
        for (++i; i < text.size() && is_digit(text[i]) && decimals < 3; ++i, ++decimals)
            value = times_ten_plus(value, text[i] - '0');
    }
    // Pads to three decimals: "12.5" arrives as 125 with one decimal counted and leaves as 12500.
    // A whole number gets all three zeros.
    for (; decimals < 3; ++decimals) value = wrap_multiply(value, 10);
    return value;
}

// Both operands are in thousandths, so the product is 1000 times too large; each zero removed
// takes a factor of ten off that divisor. For 12.5 x 2, 12500 becomes 125 and 2000 becomes 200,
// the scale falls to 1 and the result is 25000.
Value multiply(Value a, Value e) {
    int scale = 1000;
    for (; a % 10 == 0 && scale > 1; scale /= 10) a /= 10;
    for (; e % 10 == 0 && scale > 1; scale /= 10) e /= 10;
    return wrap_multiply(a, e) / scale;
}

Value divide(Value a, Value e) {
    int scale = 1000;
    for (; e % 10 == 0 && scale > 1; scale /= 10) e /= 10;
    // A zero divisor is still zero after the loop, so it is caught here before the division.
    if (e == 0) return a >= 0 ? -1 : 1;
    // In 64 bits, so that the one quotient without a 32-bit result (the most
    // negative value divided by -1) wraps instead of trapping.
    return wrap(std::int64_t{wrap_multiply(a, scale)} / e);
}

std::string format_value(Value v) {
    if (v > kShowLimit) return "*OVERFLOW*";
    std::string text;
    // The magnitude in 64 bits: -2147483.648 has no 32-bit positive counterpart.
    std::int64_t rest = v;
    if (rest < 0) {
        text += '-';
        rest = -rest;
    }
    bool started = false;
    // Stopping at place 10 drops the thousandths: 12500 gives "12.50".
    for (std::int64_t place = 1000000000; place >= 10; place /= 10) {
        if (place == 100) text += '.';
        const std::int64_t digit = rest / place;
        // From the units place down zeros are written too, so 50 gives "0.05" and 0 gives "0.00".
        if (digit != 0 || started || place <= 1000) {
            text += static_cast<char>('0' + digit);
            started = true;
        }
        rest -= digit * place;
    }
    return text;
}

}  // namespace kelm::calculator
