// SPDX-License-Identifier: MIT
#include "model/accountant/day_row.h"

#include "calendar/fields.h"

namespace kelm::accountant {

// Builds the heading of a day and the text of an item's first line. item_line only joins what
// item_columns fills, so both show the same text.
std::string day_title(const calendar::ViewedDate& day, calendar::DateOrder order) {
    std::string title(calendar::viewed_weekday_name(day));
    title += ", ";
    title += calendar::long_date(day, order);
    return title;
}

// A blank stands in for the missing T, so the column's width does not depend on the tax mark.
std::string amount_column(const Record& r) { return calendar::format_amount(r.amount) + (r.has(kTaxable) ? 'T' : ' '); }

ItemColumns item_columns(const Record& r) {
    ItemColumns c;
    c.time = calendar::format_time(r.time);
    c.amount = amount_column(r);
    // Completion is tested first: a completed appointment shows "***", not "  A".
    c.kind = r.status == kCompleted ? "***" : r.has(kAppointment) ? "  A" : "  O";
    c.business = r.has(kBusiness) ? "B" : "P";
    return c;
}

std::string item_line(const Record& r) {
    const ItemColumns c = item_columns(r);
    return c.time + c.amount + std::string(kKindGap, ' ') + c.kind + std::string(kBusinessGap, ' ') + c.business;
}

}  // namespace kelm::accountant
