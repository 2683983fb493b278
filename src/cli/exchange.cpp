// SPDX-License-Identifier: MIT
#include "cli/exchange.h"

#include <set>
#include <stdexcept>

#include "interchange/card_text.h"
#include "interchange/csv.h"
#include "interchange/text.h"
#include "interchange/vcard.h"
#include "model/rolodisk/card_file.h"
#include "platform/files.h"

namespace kelm::cli {

namespace fs = std::filesystem;

// Works on a local table of the month's records: it sorts them by the date and time key, then
// keeps those the filter passes and hands that list to the CSV writer.
std::string report_csv_of(BookView& book, int year, int month, const accountant::ReportFilter& filter) {
    accountant::MonthBook::Table records = book.month(year, month).records();
    // The sort comes before the filter because the loop below keeps the table's order.
    records.sort_by_key(accountant::date_and_time_key);
    std::vector<accountant::Record> listed;
    const int length = calendar::month_length(year, month);
    for (const accountant::Record& r : records.records())
        if (accountant::passes_filter(r, filter, length)) listed.push_back(r);
    return interchange::report_csv(listed);
}

}  // namespace kelm::cli
