// SPDX-License-Identifier: MIT
// Values in thousandths: parsing entries, multiplying and dividing with their
// scaling, and formatting with the overflow limit.
#include "model/calculator/arithmetic.h"

#include <gtest/gtest.h>

#include <limits>

namespace kelm::calculator {
namespace {

constexpr Value kMin = std::numeric_limits<Value>::min();

TEST(CalculatorArithmetic, ParseEntryCountsThousandths) {
    const struct {
        const char* text;
        Value value;
    } cases[] = {
        {"", 0},          {"2", 2000},       {"1.5", 1500},      {".25", 250},
        {"1.23456", 1234}, {"1.2.3", 1200},   {".", 0},           {"007", 7000},
        // Ten digits without a point wrap around: 9999999999000 mod 2^32.
        {"9999999999", static_cast<Value>(static_cast<std::uint32_t>(9999999999000ULL))},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_entry(c.text), c.value) << "entry " << c.text;
}

TEST(CalculatorArithmetic, MultiplyAndDivideKeepThousandths) {
    const struct {
        char op;
        Value a, e, result;
    } cases[] = {
        {'*', 1500, 2000, 3000},
        {'*', 0, 123456, 0},
        {'*', 1000000, 1000000, 1000000000},
        {'*', 3000000, 1000000, static_cast<Value>(3000000000U)},  // wraps past 2^31
        {'*', 1234, 5678, 7006},                                  // 1.234 x 5.678, truncated
        {'/', 10000, 3000, 3333},
        {'/', 1000, 8000, 125},
        {'/', -10000, 3000, -3333},                               // truncated toward zero
        {'/', 2000, 0, -1},                                       // by zero from 0 or above
        {'/', 0, 0, -1},
        {'/', -5, 0, 1},                                          // by zero from below 0
        // 536870911 gives -1000 and, without its zeros, -1: the quotient of the
        // most negative value wraps instead of trapping.
        {'/', kMin, parse_entry("536870911"), kMin},
    };
    for (const auto& c : cases) {
        const Value got = c.op == '*' ? multiply(c.a, c.e) : divide(c.a, c.e);
        EXPECT_EQ(got, c.result) << c.a << ' ' << c.op << ' ' << c.e;
    }
}

TEST(CalculatorArithmetic, FormatValueDropsTheThirdDecimalAndShowsOverflow) {
    const struct {
        Value value;
        const char* text;
    } cases[] = {
        {12345, "12.34"},
        {500, "0.50"},
        {0, "0.00"},
        {1000, "1.00"},
        {999, "0.99"},
        {-1, "-0.00"},
        {-12345, "-12.34"},
        {2000000000, "2000000.00"},
        {2000000001, "*OVERFLOW*"},
        {std::numeric_limits<Value>::max(), "*OVERFLOW*"},
        {static_cast<Value>(3000000000U), "-1294967.29"},
        {kMin, "-2147483.64"},
    };
    for (const auto& c : cases) EXPECT_EQ(format_value(c.value), c.text) << "value " << c.value;
}

}  // namespace
}  // namespace kelm::calculator
