// SPDX-License-Identifier: MIT
// Data files filled to their buffers' limits, one of every kind, in the form
// the organiser saves them: a month of 300 records, 50 perpetual items, a
// notepad and a card store as full as their editors let them grow, a tape of
// 976 bytes. They load and save back byte for byte.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "model/calculator/tape.h"
#include "model/notepad/buffer.h"
#include "model/rolodisk/card_store.h"
#include "support/records.h"

namespace kelm::test {

struct DataFile {
    std::string name;
    std::vector<std::uint8_t> bytes;
};

// March 1985, 300 appointments (none carried over): ten a day over thirty days.
inline std::vector<std::uint8_t> full_month() {
    std::vector<Record> records;
    for (int i = 0; i < 300; ++i) {
        char text[32];
        std::snprintf(text, sizeof text, "item %03d of the month", i);
        records.push_back(item(calendar::pack_date(1985, 3, 1 + i / 10), 800 + (i % 10) * 100, text, accountant::kAppointment));
    }
    return file_image(records);
}

// Fifty annual items, one a week of the year, so a month expands only a few.
inline std::vector<std::uint8_t> full_perpetuals() {
    std::vector<Record> records;
    for (int i = 0; i < 50; ++i) {
        char text[32];
        std::snprintf(text, sizeof text, "yearly %02d", i);
        records.push_back(perpetual(accountant::annual_code(1 + i / 5, 1 + (i % 5) * 6), text, 900 + i));
    }
    return file_image(records);
}

// Whole lines of 40 characters up to where the notepad stops taking text.
inline std::vector<std::uint8_t> full_notepad(std::size_t capacity) {
    std::vector<std::uint8_t> file;
    const std::size_t line_bytes = notepad::NotepadBuffer::kLineWidth + 1;
    for (int i = 0; file.size() + line_bytes + 1 <= capacity - notepad::NotepadBuffer::kReserve; ++i) {
        char text[48];
        std::snprintf(text, sizeof text, "line %04d of a notepad filled to the end.", i);
        file.insert(file.end(), text, text + notepad::NotepadBuffer::kLineWidth);
        file.push_back(0);
    }
    file.insert(file.end(), {0, 0, 0});
    return file;
}

// Cards of six fields in order, until no room for one more is left.
inline std::vector<std::uint8_t> full_card_store(std::size_t capacity) {
    std::vector<std::uint8_t> file;
    for (int i = 0;; ++i) {
        char text[96];
        std::snprintf(text, sizeof text, "Card %05d\n%d Long Street\nSpringfield\n555-%04d\n\nnote %d", i, i, i, i);
        const std::string card = text;
        if (file.size() + card.size() + 1 + 2 + rolodisk::kStoreReserve > capacity) break;
        file.insert(file.end(), card.begin(), card.end());
        file.push_back(0);
    }
    file.insert(file.end(), {0, 0, 0});
    return file;
}

// Lines added until the tape drops its oldest to stay within 976 bytes.
inline std::vector<std::uint8_t> full_tape() {
    calculator::Tape tape;
    for (int i = 0; i < 200; ++i) {
        char line[16];
        std::snprintf(line, sizeof line, "%9d.%02d+", i * 37, i % 100);
        tape.add_line(line);
    }
    const auto image = tape.file_image();
    return {image.begin(), image.end()};
}

// Every kind, for a notepad of the given capacity (the card store takes two thirds).
inline std::vector<DataFile> full_data_files(std::size_t notepad_capacity) {
    return {{"MAR85.MON", full_month()},
            {"PERPETS.MRT", full_perpetuals()},
            {"NOTES.NP", full_notepad(notepad_capacity)},
            {"ROLODISK.MRT", full_card_store(notepad_capacity * 2 / 3)},
            {"CALC.MRT", full_tape()}};
}

}  // namespace kelm::test
