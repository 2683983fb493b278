// SPDX-License-Identifier: MIT
// RFC 4180 CSV for spreadsheets: the cards in six columns and a month's
// report with its total, and the reader for cards that come back.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "interchange/import_report.h"
#include "model/accountant/record.h"

namespace kelm::interchange {

// One row: each field quoted when it holds a comma, a quote, CR or LF; CR LF at its end.
std::string csv_row(const std::vector<std::string>& fields);

// The rows of a CSV text (CR LF or LF ends, quoted fields); blank lines are
// skipped. Throws ImportFailed when a quoted field is not closed.
std::vector<std::vector<std::string>> read_csv(std::string_view text);

// A heading row and one row of six lines for each card, in UTF-8.
std::string cards_csv(const std::vector<std::string>& card_texts);
// The card texts of a CSV: Kelm's six columns (with its heading row or
// none), or the layout of another address book mapped by its headings into
// the six lines (name, organisation, addresses, numbers, mail addresses,
// note); a heading row is never a card. Throws ImportFailed when the rows
// are neither, naming the first row's columns.
std::vector<std::string> read_card_rows(std::string_view text, ImportReport& report);

// A heading row, the records as listed (date, time, amount, taxable, kind,
// business or personal, status, description) and a row with their total.
std::string report_csv(std::span<const accountant::Record> records);

}  // namespace kelm::interchange
