// SPDX-License-Identifier: MIT
#include "calendar/fields.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "calendar/dates.h"

namespace kelm::calendar {

namespace {

int bcd_value(std::uint8_t byte) { return (byte >> 4) * 10 + (byte & 15); }
std::uint8_t to_bcd(int value) { return static_cast<std::uint8_t>((value / 10) << 4 | value % 10); }

// The nth decimal digit of an amount, counted from the most significant.
int amount_digit(const Amount& a, int n) { return n % 2 == 0 ? a[n / 2] >> 4 : a[n / 2] & 15; }

}  // namespace

std::int16_t leading_number(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    std::uint32_t value = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
        value = value * 10 + static_cast<std::uint32_t>(text[i] - '0');
    auto low = static_cast<std::uint16_t>(value);
    if (negative) low = static_cast<std::uint16_t>(-low);
    return static_cast<std::int16_t>(low);
}

int bounded_number(std::string_view text, int maximum) {
    const int n = leading_number(text);
    return n >= 1 && n <= maximum ? n : 0;
}

// The hour and minute typed (930 or 9:30), then the 12-hour letters: P adds
// twelve hours except to 12, and A makes 12 the hour after midnight. Minutes
// of 60 or more and times past 24:00 are no time (0).
std::int16_t parse_time(std::string_view typed) {
    std::string text(typed);
    for (auto& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    int t = leading_number(text);
    if (t >= 0 && t <= 24) t *= 100;
    if (std::size_t colon = text.find(':'); colon != std::string::npos) t += leading_number(text.substr(colon + 1));
    if (t < 0 || t % 100 >= 60) return 0;
    int hour = t / 100;
    if (text.find('P') != std::string::npos) {
        if (hour != 12) hour += 12;
    } else if (text.find('A') != std::string::npos && hour == 12) {
        hour = 0;
    }
    t = hour * 100 + t % 100;
    return static_cast<std::int16_t>(t <= 2400 ? t : 0);
}

std::string format_time(int t) {
    // Only 1..2400 is a time; anything else (from a damaged file) shows as none.
    if (t <= 0 || t > 2400) return std::string(8, ' ');
    const char* suffix = t >= 1200 ? "P  " : "A  ";
    if (t >= 1300) t -= 1200;
    return format_right_aligned(t / 100, 2) + ":" + two_digits(t % 100) + suffix;
}

namespace {

// The typed amount as digits with exactly two decimals ("45.5" is "45.50"),
// or "" for one that is malformed or wider than the eight integer columns.
std::string amount_digits(std::string_view text) {
    std::string integer(text), decimals = "00";
    if (std::size_t point = text.find('.'); point != std::string_view::npos) {
        decimals = text.substr(point + 1);
        if (decimals.empty() || decimals.size() > 2) return "";
        if (decimals.size() == 1) decimals += '0';
        integer = text.substr(0, point);
    }
    std::string digits;
    for (char c : integer)
        if (std::isdigit(static_cast<unsigned char>(c)) && (c != '0' || !digits.empty())) digits += c;
    if (digits.size() > 8) return "";
    for (char c : decimals)
        if (std::isdigit(static_cast<unsigned char>(c))) digits += c;
    return digits;
}

}  // namespace

int parse_amount(std::string_view typed, Amount& a) {
    a.fill(0);
    std::string text;
    int taxable = 0;
    for (char c : typed) {
        if (c == 'T' || c == 't')
            taxable = 2;
        else
            text.push_back(c);
    }
    const std::string digits = amount_digits(text);
    int nibble = 0;
    for (auto it = digits.rbegin(); it != digits.rend(); ++it, ++nibble) {
        const auto digit = static_cast<std::uint8_t>(*it - '0');
        std::uint8_t& byte = a[5 - nibble / 2];
        byte = nibble % 2 == 0 ? static_cast<std::uint8_t>(byte | digit) : static_cast<std::uint8_t>(byte | digit << 4);
    }
    return taxable;
}

std::string format_amount(const Amount& a) {
    auto digit = [&](int n) { return static_cast<char>('0' + amount_digit(a, n)); };
    // Digits 2..9 are the eight shown integer digits, 10 and 11 the hundredths.
    std::string text;
    bool significant = false;
    for (int n = 2; n < 9; ++n) {
        significant = significant || amount_digit(a, n) != 0;
        text += significant ? digit(n) : ' ';
    }
    bool all_zero = true;
    for (int n = 2; n < 12; ++n) all_zero = all_zero && amount_digit(a, n) == 0;
    if (all_zero) return text + "    ";
    return text + digit(9) + '.' + digit(10) + digit(11);
}

void add_amounts(Amount& sum, const Amount& a, const Amount& b) {
    int carry = 0;
    Amount result{};
    for (int i = 5; i >= 0; --i) {
        int value = bcd_value(a[i]) + bcd_value(b[i]) + carry;
        carry = value >= 100 ? 1 : 0;
        if (carry) value -= 100;
        result[i] = to_bcd(value % 100);
    }
    sum = result;
}

std::string format_right_aligned(int n, int width) {
    std::string text = std::to_string(n);
    const int length = static_cast<int>(text.size());
    return width > length ? std::string(static_cast<std::size_t>(width - length), ' ') + text : text;
}

}  // namespace kelm::calendar
