// SPDX-License-Identifier: MIT
// The appointment book of a data folder as the iCalendar exchange sees it:
// the perpetual table and every month file, read through the model, and new
// file images written together, so that a failure leaves every file as it was.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/accountant/month_book.h"
#include "model/accountant/perpetuals.h"
#include "platform/files.h"

namespace kelm::interchange {

// One month file: its name field and records, and a year it stands for
// (years ending in the same two digits share a file).
struct MonthFile {
    std::string field;
    int year = 0;
    int month = 0;
    accountant::MonthBook::Table records;
};

// The month of a file name such as "MAR85.MON" (any case) and its two-digit
// year, and the year 1983..2099 those two digits stand for.
std::optional<std::pair<int, int>> month_of_file_name(std::string name);
int year_of_two_digits(int yy);

// The folder's month files in the order of their names.
std::vector<MonthFile> month_files(const platform::Files& files);

accountant::PerpetualTable perpetual_table(const platform::Files& files);

// The appointment book's records as the exchange works on them: read from
// the files, or made in memory (the sync's plan before it is written).
struct BookRecords {
    accountant::PerpetualTable perpetuals;
    std::vector<MonthFile> months;
};
BookRecords book_records(const platform::Files& files);

// The records of the month's file (empty when there is none).
accountant::MonthBook::Table month_records(const platform::Files& files, int year, int month);

// The perpetual instances the organiser generates in a month (year, month),
// with the month's file as it is: the month book after its expansion.
accountant::MonthBook::Table expanded_month(const platform::Files& files, const accountant::PerpetualTable& perpetuals,
                                            int year, int month);
// The same for a month's records held in memory.
accountant::MonthBook::Table expanded_month(const accountant::MonthBook::Table& records,
                                            const accountant::PerpetualTable& perpetuals, int year, int month);

// A data file's new contents, by name field; or a file of Kelm's own folder
// by its name (".kelm/journal"), written as a plain file, never through a link.
struct FileImage {
    std::string field;
    std::vector<std::uint8_t> bytes;
    std::string name = {};
};

// Writes every image with the atomic save; when one fails, those written
// before it get their old contents back (or are removed when they were new),
// each is read again and compared with what it held, and ImportFailed says
// which save failed and names every file that could not be put back.
void write_all_or_none(platform::Files& files, const std::vector<FileImage>& images);

}  // namespace kelm::interchange
