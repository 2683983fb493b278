#include "calendar/fields.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "console/console.h"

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

std::int16_t parse_time(std::string_view typed) {
    std::string text(typed);
    for (auto& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    int h = leading_number(text);
    if (h >= 0 && h <= 24) h *= 100;
    if (text.find('P') != std::string::npos) h += 1200;
    if (std::size_t colon = text.find(':'); colon != std::string::npos) h += leading_number(text.substr(colon + 1));
    return static_cast<std::int16_t>(h >= 0 && h <= 2400 ? h : 0);
}

std::int16_t read_time(console::Console& con) { return parse_time(con.read_field(10)); }

void print_time(console::Console& con, int t) {
    // Only 1..2400 is a time; anything else (from a damaged file) shows as none.
    if (t <= 0 || t > 2400) {
        con.print_spaces(8);
        return;
    }
    const char* suffix = t >= 1200 ? "P  " : "A  ";
    if (t >= 1300) t -= 1200;
    print_number_right_aligned(con, t / 100, 2);
    con.put_character(':');
    con.print_two_digits(t % 100);
    con.print_string(suffix);
}

int parse_amount(std::string_view typed, Amount& a) {
    a.fill(0);
    std::string text;
    int taxable = 0;
    for (char c : typed) {
        if (c == 'T' || c == 't') taxable = 2;
        else text.push_back(c);
    }
    if (text.empty()) text = "0.00";
    if (std::size_t point = text.find('.'); point != std::string::npos) {
        if (text.size() - point - 1 != 2) text = "0.00";
    } else {
        text += ".00";
    }
    int nibble = 0;
    for (auto it = text.rbegin(); it != text.rend() && nibble < 12; ++it) {
        if (!std::isdigit(static_cast<unsigned char>(*it))) continue;
        const auto digit = static_cast<std::uint8_t>(*it - '0');
        std::uint8_t& byte = a[5 - nibble / 2];
        byte = nibble % 2 == 0 ? static_cast<std::uint8_t>(byte | digit) : static_cast<std::uint8_t>(byte | digit << 4);
        ++nibble;
    }
    return taxable;
}

int read_amount(console::Console& con, Amount& a) { return parse_amount(con.read_field(15), a); }

void print_amount(console::Console& con, const Amount& a) {
    // Digits 2..9 are the eight shown integer digits, 10 and 11 the hundredths.
    bool significant = false;
    for (int n = 2; n < 9; ++n) {
        significant = significant || amount_digit(a, n) != 0;
        if (significant) con.put_character(static_cast<std::uint8_t>('0' + amount_digit(a, n)));
        else con.print_blank();
    }
    bool all_zero = true;
    for (int n = 2; n < 12; ++n) all_zero = all_zero && amount_digit(a, n) == 0;
    if (all_zero) {
        con.print_spaces(4);
        return;
    }
    con.put_character(static_cast<std::uint8_t>('0' + amount_digit(a, 9)));
    con.put_character('.');
    con.put_character(static_cast<std::uint8_t>('0' + amount_digit(a, 10)));
    con.put_character(static_cast<std::uint8_t>('0' + amount_digit(a, 11)));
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

void print_number(console::Console& con, int n) {
    if (n < 0) {
        con.put_character('-');
        n = -n;
    }
    con.print_string(std::to_string(n));
}

void print_number_right_aligned(console::Console& con, int n, int width) {
    const int length = static_cast<int>(std::to_string(n).size());
    if (width > length) con.print_spaces(width - length);
    print_number(con, n);
}

std::int16_t read_number(console::Console& con) { return leading_number(con.read_field(15)); }

int read_bounded_number(console::Console& con, int maximum) {
    const int n = read_number(con);
    return n >= 1 && n <= maximum ? n : 0;
}

}  // namespace kelm::calendar
