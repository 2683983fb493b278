// SPDX-License-Identifier: MIT
// The report filter: which records of the month a report lists, as chosen in
// its dialog. The report lists them in the month book's date and time order.
#pragma once

#include "model/accountant/record.h"

namespace kelm::accountant {

struct ReportFilter {
    int kind = 3;       // 1 appointments, 2 obligations, 3 both
    int status = 3;     // 1 active, 2 completed, 3 both
    int business = 3;   // 1 business, 2 personal, 3 both
    int tax = 3;        // 1 non-taxable, 2 taxable, 3 both
    int first_day = 0;  // 0: not given
    int last_day = 0;
    bool print = false;
};

// Whether the report lists the record: withdrawn and replaced markers never;
// the day range counts from 1 to the month's length where a bound is not given.
bool passes_filter(const Record& r, const ReportFilter& f, int month_length);

}  // namespace kelm::accountant
