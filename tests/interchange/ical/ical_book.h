// SPDX-License-Identifier: MIT
// A rich appointment book for the iCalendar tests, made through the model's
// own operations (completing, changing and deleting on the day list), and
// what libical reads back from an exported text.
#pragma once

#include <libical/ical.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "model/accountant/book_fixture.h"

namespace kelm::test {

// Every perpetual kind, statuses and flags, withdrawn, replaced and completed
// occurrences, carried-over obligations, the 31st, the 30th and 29 February.
void make_rich_book(storage::Storage& storage);

// The rich book and more, as a user's folder may hold after years: the
// perpetual table full (50 items, twins and 24:00 among them), a nearly full
// month of 290 records with twins, 24:00 items, withdrawn and replaced
// markers, a changed occurrence and markers of no series, and twin cards.
void make_full_folder(storage::Storage& storage);

struct IcalFree {
    void operator()(icalcomponent* c) const { icalcomponent_free(c); }
};
using IcalPtr = std::unique_ptr<icalcomponent, IcalFree>;

// One item of a day: date, time, text (UTF-8), appointment or not, completed or not.
using DayItem = std::tuple<calendar::PackedDate, int, std::string, bool, bool>;

// The items that the organiser's day lists show on their own days, year by year.
std::vector<DayItem> organiser_days(storage::Storage& storage, int first_year, int last_year);

// The occurrences libical's recurrence iterator expands from an iCalendar
// text in those years, cancelled items, EXDATEs and overridden ones left out.
std::vector<DayItem> ical_days(const std::string& text, int first_year, int last_year);

}  // namespace kelm::test
