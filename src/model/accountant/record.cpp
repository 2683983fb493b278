// SPDX-License-Identifier: MIT
#include "model/accountant/record.h"

#include <algorithm>
#include <cstring>

namespace kelm::accountant {

namespace {

std::uint16_t word_at(std::span<const std::uint8_t> in, std::size_t at) {
    return static_cast<std::uint16_t>(in[at] | in[at + 1] << 8);
}

void put_word(std::span<std::uint8_t> out, std::size_t at, std::uint16_t w) {
    out[at] = static_cast<std::uint8_t>(w & 0xFF);
    out[at + 1] = static_cast<std::uint8_t>(w >> 8);
}

}  // namespace

std::string_view Record::text() const {
    const auto end = std::find(description.begin(), description.begin() + 27, '\0');
    return {description.data(), static_cast<std::size_t>(end - description.begin())};
}

void Record::set_text(std::string_view text) {
    description.fill(0);
    std::copy_n(text.begin(), std::min<std::size_t>(text.size(), 27), description.begin());
}

void Record::write_bytes(std::span<std::uint8_t, kRecordSize> out) const {
    std::fill(out.begin(), out.end(), 0);
    put_word(out, 0, date);
    out[2] = flags;
    put_word(out, 3, static_cast<std::uint16_t>(time));
    std::copy(amount.begin(), amount.end(), out.begin() + 5);
    std::copy(description.begin(), description.end(), out.begin() + 11);
    put_word(out, 39, start);
    out[41] = status;
}

Record Record::from_bytes(std::span<const std::uint8_t, kRecordSize> in) {
    Record r;
    r.date = word_at(in, 0);
    r.flags = in[2];
    r.time = static_cast<std::int16_t>(word_at(in, 3));
    // A time outside the clock (a damaged file) is no time, so it neither sorts last nor takes the alarm.
    if (r.time < 0 || r.time > 2400) r.time = 0;
    std::copy_n(in.begin() + 5, 6, r.amount.begin());
    // The description's bytes are kept as they stand; one without its NUL is cut to 27 characters.
    std::copy_n(in.begin() + 11, 28, r.description.begin());
    r.description[27] = '\0';
    // Typed descriptions never hold control bytes; a damaged one's would move the cursor.
    for (char& c : r.description) {
        if (c == '\0') break;
        if (static_cast<unsigned char>(c) < 32) c = ' ';
    }
    r.start = word_at(in, 39);
    r.status = in[41];
    return r;
}

storage::Change record_change(storage::Change::Kind kind, const Record* before, const Record* after) {
    const auto bytes_of = [](const Record* r) -> std::optional<std::string> {
        if (!r) return std::nullopt;
        std::array<std::uint8_t, kRecordSize> bytes{};
        r->write_bytes(bytes);
        return std::string(bytes.begin(), bytes.end());
    };
    return {kind, bytes_of(before), bytes_of(after)};
}

}  // namespace kelm::accountant
