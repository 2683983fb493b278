// The appointment book as iCalendar (RFC 5545): the whole book as one text,
// one file per item for a vdir, and the import of events and to-dos.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "interchange/ical/folder.h"
#include "interchange/import_report.h"

namespace kelm::platform {
class Files;
}

namespace kelm::interchange {

// One item of the book as the iCalendar mapping makes it, one UID: the record
// that names it first (a perpetual record, or a month record alone), then the
// markers and changed occurrences that stand for a perpetual item's exceptions.
struct BookItem {
    std::vector<accountant::Record> records;
};
std::vector<BookItem> book_items(const BookRecords& book);

// The item's components (its VEVENT or VTODO and the changed occurrences) under the UID.
std::string item_components(const BookItem& item, std::string_view uid);
// A VCALENDAR around components.
std::string calendar_text(std::string_view components);

// The records that the import makes of an iCalendar text holding one item
// (every component of one UID); `reason` says why when it cannot keep all of
// it (then it is not kept at all), and the report what it cut or replaced.
struct ItemRecords {
    std::vector<accountant::Record> records;
    std::string reason;
    ImportReport report;
};
ItemRecords records_of_item(std::string_view text);

// Every month file and every perpetual item of the data folder as one
// VCALENDAR; reads the files as they are and writes nothing.
std::string export_ics(const platform::Files& files);

// One .ics file per item in dir (created when missing), named by its UID;
// returns how many were written.
int export_ics_vdir(const platform::Files& files, const std::filesystem::path& dir);

// Adds the events and to-dos of an iCalendar text to the book, writing
// nothing when dry_run; throws ImportFailed when the text is not iCalendar
// or a save failed, with every file left as it was.
ImportReport import_ics(platform::Files& files, std::string_view text, bool dry_run);

}  // namespace kelm::interchange
