// SPDX-License-Identifier: MIT
#include "interchange/ical/fields.h"

#include <array>
#include <cctype>

namespace kelm::interchange {

namespace {

// clang-format off
constexpr std::array<std::pair<std::uint8_t, std::string_view>, 5> kStatusNames{{
    {accountant::kActive, "ACTIVE"},       {accountant::kPerpetual, "PERPETUAL"},
    {accountant::kCompleted, "COMPLETED"}, {accountant::kWithdrawn, "WITHDRAWN"},
    {accountant::kReplaced, "REPLACED"},
}};
// clang-format on

bool all_digits(std::string_view s) {
    for (char c : s)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    // An empty view passes too; amount_of_text relies on that when there are no cents.
    return true;
}

// Has no check of its own for overflow or for other characters: callers pass at most four
// characters that all_digits has accepted.
int number_of(std::string_view digits) {
    int n = 0;
    for (char c : digits) n = n * 10 + (c - '0');
    return n;
}

}  // namespace

std::string date_text(calendar::PackedDate d) {
    const int year = calendar::year_of(d);
    return std::to_string(year) + calendar::two_digits(calendar::month_of(d)) +
           calendar::two_digits(calendar::day_of(d));
}

std::optional<calendar::PackedDate> date_of_text(std::string_view text) {
    if (text.size() != 8 || !all_digits(text)) return std::nullopt;
    const int year = number_of(text.substr(0, 4));
    const int month = number_of(text.substr(4, 2));
    const int day = number_of(text.substr(6, 2));
    // The limits are the largest values of seven, four and five bits, not those of the calendar,
    // so 19850231 and a month of 00 pass and a record's odd date survives the round trip.
    if (year < calendar::kFirstYear || year > calendar::kFirstYear + 127 || month > 15 || day > 31) return std::nullopt;
    return calendar::pack_date(year, month, day);
}

// Times are hours times 100 plus minutes: 1 is 00:01 and 1260 is refused for its minutes. Zero is
// refused as well.
bool is_clock_time(int time) { return time >= 1 && time <= 2359 && time % 100 < 60; }

// Each byte holds two decimal digits, high nibble first, and the last two of the twelve are the
// cents: 00 00 00 12 34 50 becomes "1234.50".
std::optional<std::string> amount_text(const calendar::Amount& a) {
    std::string digits;
    for (std::uint8_t byte : a) {
        for (int nibble : {byte >> 4, byte & 15}) {
            if (nibble > 9) return std::nullopt;
            digits += static_cast<char>('0' + nibble);
        }
    }
    std::string whole = digits.substr(0, 10);
    // When all ten digits are zero the search returns npos, and the minimum keeps the last one,
    // giving "0.50" rather than ".50".
    whole.erase(0, std::min(whole.find_first_not_of('0'), whole.size() - 1));
    return whole + "." + digits.substr(10);
}

std::optional<calendar::Amount> amount_of_text(std::string_view text) {
    const std::size_t point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    const std::string_view cents = point == std::string_view::npos ? "" : text.substr(point + 1);
    if (whole.empty() || whole.size() > 10 || cents.size() > 2 || !all_digits(whole) || !all_digits(cents))
        return std::nullopt;
    // Whole units are padded on the left and cents on the right: "7.5" becomes 0000000007 and 5,
    // then 000000000750, which is 7.50 and not 7.05.
    std::string digits = std::string(10 - whole.size(), '0') + std::string(whole) + std::string(cents);
    digits.append(12 - digits.size(), '0');
    calendar::Amount a{};
    for (std::size_t i = 0; i < a.size(); ++i)
        a[i] = static_cast<std::uint8_t>((digits[2 * i] - '0') << 4 | (digits[2 * i + 1] - '0'));
    return a;
}

std::string hex_of_record(const accountant::Record& r) {
    std::array<std::uint8_t, accountant::kRecordSize> bytes{};
    r.write_bytes(bytes);
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string hex;
    for (std::uint8_t b : bytes) hex += kDigits[b >> 4], hex += kDigits[b & 15];
    return hex;
}

std::optional<accountant::Record> record_of_hex(std::string_view hex) {
    if (hex.size() != 2 * accountant::kRecordSize) return std::nullopt;
    std::array<std::uint8_t, accountant::kRecordSize> bytes{};
    for (std::size_t i = 0; i < hex.size(); ++i) {
        const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(hex[i])));
        const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (digit < 0) return std::nullopt;
        // The first digit of a pair lands in the low nibble and is shifted up when the second
        // arrives, so "4B" gives 4, then 0x4B.
        bytes[i / 2] = static_cast<std::uint8_t>(bytes[i / 2] << 4 | digit);
    }
    const accountant::Record r = accountant::Record::from_bytes(bytes);
    // A record that counts as an end mark is refused just like malformed hex, so callers never
    // receive one.
    if (r.is_end()) return std::nullopt;
    return r;
}

std::string_view status_name(std::uint8_t status) {
    for (const auto& [value, name] : kStatusNames)
        if (value == status) return name;
    // A status outside the table gives an empty view, which callers must check for before writing
    // it as a value.
    return {};
}

// The match is exact, case included: "Active" gives nothing.
std::optional<std::uint8_t> status_of_name(std::string_view name) {
    for (const auto& [value, known] : kStatusNames)
        if (known == name) return value;
    return std::nullopt;
}

}  // namespace kelm::interchange
