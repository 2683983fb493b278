// SPDX-License-Identifier: MIT
#include "model/accountant/report.h"

namespace kelm::accountant {

// Turns a record away at the first choice it fails; a choice of 3 matches neither test of its
// pair, so both sorts pass.
bool passes_filter(const Record& r, const ReportFilter& f, int month_length) {
    if (r.status > kCompleted) return false;
    if (f.kind == 1 && !r.has(kAppointment)) return false;
    if (f.kind == 2 && r.has(kAppointment)) return false;
    if (f.tax == 1 && r.has(kTaxable)) return false;
    if (f.tax == 2 && !r.has(kTaxable)) return false;
    if (f.business == 1 && !r.has(kBusiness)) return false;
    if (f.business == 2 && r.has(kBusiness)) return false;
    if (f.status == 1 && r.status == kCompleted) return false;
    if (f.status == 2 && r.status != kCompleted) return false;
    // With both bounds 0 in a 30-day month the range is 1 to 30; a first day after the last
    // matches nothing.
    const int lo = f.first_day == 0 ? 1 : f.first_day;
    const int hi = f.last_day == 0 ? month_length : f.last_day;
    const int day = calendar::day_of(r.date);
    return lo <= day && day <= hi;
}

}  // namespace kelm::accountant
