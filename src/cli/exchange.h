// kelm export and kelm import: the data folder's contents in the formats of
// other programs, and cards and appointments brought in from them.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "cli/book_view.h"
#include "interchange/import_report.h"
#include "model/accountant/report.h"

namespace kelm::cli {

// The report of a month as CSV: the records the filter passes, in date and time order.
std::string report_csv_of(BookView& book, int year, int month, const accountant::ReportFilter& filter);

// What an import file holds, told by its content.
enum class ImportKind { kICalendar, kVCard, kCsv };
// Throws interchange::ImportFailed for anything else: binary bytes, or text
// that is none of the three.
ImportKind import_kind_of(std::string_view text);

// The card texts of a vCard or CSV text, with what was cut or replaced in
// the report; throws interchange::ImportFailed when the text is not sound.
std::vector<std::string> read_cards(std::string_view text, ImportKind kind, interchange::ImportReport& report);

// Adds the cards to the card file of the data folder, writing nothing when
// dry_run; a card already there is skipped. Throws interchange::ImportFailed,
// with the file as it was, when they do not all fit or the save fails.
void import_cards(const std::filesystem::path& data, const std::vector<std::string>& incoming, bool dry_run,
                  interchange::ImportReport& report);

// The summary line: added, skipped, cut, and characters replaced when any were.
std::string summary_line(const interchange::ImportReport& report, bool dry_run);

}  // namespace kelm::cli
