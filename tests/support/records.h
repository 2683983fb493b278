// SPDX-License-Identifier: MIT
// Appointment records in one line, and month and perpetual file images.
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "model/accountant/record.h"

namespace kelm::test {

using accountant::Record;

inline Record item(calendar::PackedDate date, int time, std::string_view text, std::uint8_t flags = 0,
                   std::uint8_t status = accountant::kActive) {
    Record r;
    r.date = date;
    r.time = static_cast<std::int16_t>(time);
    r.flags = flags;
    r.set_text(text);
    r.status = status;
    return r;
}

// A perpetual record of the given recurrence code, starting long ago unless told.
inline Record perpetual(int code, std::string_view text = "recurring", int time = 900,
                        calendar::PackedDate start = calendar::pack_date(1983, 1, 1)) {
    Record r = item(static_cast<calendar::PackedDate>(code), time, text, 0, accountant::kPerpetual);
    r.start = start;
    return r;
}

// The file image of the records: each record, an end marker and one more byte.
inline std::vector<std::uint8_t> file_image(const std::vector<Record>& records) {
    std::vector<std::uint8_t> bytes((records.size() + 1) * accountant::kRecordSize + 1, 0);
    for (std::size_t i = 0; i < records.size(); ++i)
        records[i].write_bytes(std::span(bytes).subspan(i * accountant::kRecordSize).first<accountant::kRecordSize>());
    return bytes;
}

inline std::vector<Record> records_of(std::span<const std::uint8_t> bytes) {
    std::vector<Record> out;
    for (std::size_t at = 0; at + accountant::kRecordSize <= bytes.size(); at += accountant::kRecordSize) {
        Record r = Record::from_bytes(bytes.subspan(at).first<accountant::kRecordSize>());
        if (r.is_end()) break;
        out.push_back(r);
    }
    return out;
}

template <std::size_t N>
std::vector<Record> records_of(const accountant::RecordTable<N>& table) {
    return {table.records().begin(), table.records().end()};
}

}  // namespace kelm::test
