// SPDX-License-Identifier: MIT
// The appointment book's data on its own: a month book, a perpetual table and
// an alarm over a storage in a fresh folder, with notices that are counted
// instead of shown. No console and no organiser.
#pragma once

#include <gtest/gtest.h>

#include "model/accountant/book.h"
#include "platform/files.h"
#include "storage/storage.h"
#include "support/records.h"
#include "support/temp_folder.h"

namespace kelm::test {

struct CountedNotices : accountant::BookNotices {
    void day_table_full(int count) override {
        ++day_full;
        day_left_out += count;
    }
    void month_full_of_instances(int count) override {
        ++month_full;
        left_out += count;
    }
    int day_full = 0;
    int day_left_out = 0;
    int month_full = 0;
    int left_out = 0;
};

class BookData : public ::testing::Test {
protected:
    // Loads (or keeps) the month and makes its instances anew.
    void switch_to(int year, int month) { book.month.switch_to(storage, year, month, book.perpetuals, notices); }

    TempFolder folder;
    platform::Files files{folder.path(), {}};
    storage::Storage storage{files};
    accountant::AppointmentBook book;
    CountedNotices notices;
};

}  // namespace kelm::test
