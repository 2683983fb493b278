// SPDX-License-Identifier: MIT
// What the items of an iCalendar text become in the appointment book, item by
// item: dated records, perpetual records and the markers that keep their
// exceptions, or the reason an item cannot be kept. Reads nothing of the
// book and writes nothing, so the import and anything that keeps the book in
// step with a calendar map items the same way. Times are moved into the local
// zone of the process (TZ).
#pragma once

#include <libical/ical.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "model/accountant/record.h"

namespace kelm::interchange {

struct CalendarFree {
    void operator()(icalcomponent* c) const { icalcomponent_free(c); }
};
using CalendarPtr = std::unique_ptr<icalcomponent, CalendarFree>;

// The limits a text is held to before the parser sees it.
inline constexpr std::size_t kLargestCalendar = 16u << 20;
inline constexpr std::size_t kLongestLine = 1u << 20;  // an unfolded content line
inline constexpr int kDeepestNesting = 8;              // BEGIN inside BEGIN
inline constexpr int kMostComponents = 200000;         // BEGIN lines in the whole text
inline constexpr int kMostOccurrences = 1000;          // of one bounded series
inline constexpr int kLongestItemDays = 366;           // days of one multi-day item

// Parses an iCalendar text after checking it against the limits above; throws
// ImportFailed with what the text is not when it is no iCalendar at all, is
// cut short, nests or repeats beyond the limits, or has a line too long.
CalendarPtr parse_calendar(std::string_view text);

// What one VEVENT or VTODO (with the overrides of its UID) became.
struct MappedItem {
    std::string label;  // kind, summary and date, for notes
    std::string uid;
    std::vector<accountant::Record> records;  // dated items of the month files
    std::vector<accountant::Record> markers;  // withdrawn and replaced markers, dated
    std::vector<accountant::Record> perpetuals;
    std::string skipped;             // why nothing was kept; empty when kept
    std::vector<std::string> notes;  // kept, with something said about it
    int left_out = 0;                // dates of a kept item that could not be kept, each noted
    int cut = 0;                     // descriptions cut at 27 characters
    int replaced = 0;                // characters shown as "?"
};

struct CalendarMapping {
    std::vector<MappedItem> items;
    std::vector<std::string> notes;  // what was ignored outside any item
};

// Maps every event and to-do of a parsed calendar (a VCALENDAR, or several
// under one root). Components the book has no place for are items skipped
// with their reason. The series are followed for a number of steps that
// grows with the size of the text they came from (text_size), so that no
// calendar takes long: the series past that are skipped with their reason.
CalendarMapping map_calendar(icalcomponent* root, std::size_t text_size);

}  // namespace kelm::interchange
