// kelm export: the data folder's contents in the formats of other programs.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "cli/book_view.h"
#include "model/accountant/report.h"

namespace kelm::cli {

// The report of a month as CSV: the records the filter passes, in date and time order.
std::string report_csv_of(BookView& book, int year, int month, const accountant::ReportFilter& filter);

// One .vcf file per card in dir, named by its UID, each written with the
// atomic save; earlier card files that no longer have a card are removed.
// Returns how many there are; throws std::runtime_error when a file cannot
// be written.
int write_card_folder(const std::vector<std::string>& card_texts, const std::filesystem::path& dir);

}  // namespace kelm::cli
