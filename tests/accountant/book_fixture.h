// Helpers for the appointment book's tests: records in one line, month and
// perpetual file images, and an organiser that is not running, whose
// accountant the test drives directly (keys it reads come from the queue).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "accountant/accountant.h"
#include "support/harness.h"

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

// An organiser that is never started: today is 15 March 1985 and so is the viewed date.
class BookTest : public ::testing::Test {
protected:
    BookTest() { view(1985, 3, 15); s.organiser().switchboard().set_today(calendar::pack_date(1985, 3, 15)); }

    accountant::Accountant& book() { return s.organiser().accountant(); }
    void view(int year, int month, int day) { book().viewed() = {day, month, year}; }
    void set_today(int year, int month, int day) {
        s.organiser().switchboard().set_today(calendar::pack_date(year, month, day));
    }
    void queue(std::string_view keys) {
        for (char c : keys) s.platform().push_key(static_cast<unsigned char>(c));
    }
    void queue_key(int k) { s.platform().push_key(k); }

    Harness s;
};

}  // namespace kelm::test
