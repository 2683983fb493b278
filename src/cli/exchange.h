// SPDX-License-Identifier: MIT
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

}  // namespace kelm::cli
