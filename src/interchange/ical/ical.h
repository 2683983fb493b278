// The appointment book as iCalendar (RFC 5545): the whole book as one text,
// one file per item for a vdir, and the import of events and to-dos.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "interchange/import_report.h"

namespace kelm::platform {
class Files;
}

namespace kelm::interchange {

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
