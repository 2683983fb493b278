// SPDX-License-Identifier: MIT
// The appointment book as iCalendar (RFC 5545): the whole book as one text,
// each item's text of its own (for the sync's vdir), and the import of events
// and to-dos.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "interchange/ical/folder.h"
#include "interchange/import_report.h"
#include "storage/journal.h"

namespace kelm::platform {
class Files;
}

namespace kelm::interchange {

// One item of the book as the export makes it, one UID: the records it is
// made of, the one that names it first (a perpetual record, or a month
// record), then the markers and changed occurrences that stand for a
// perpetual item's exceptions and the markers that ride on it.
struct BookItem {
    std::vector<accountant::Record> records;
};
std::vector<BookItem> book_items(const BookRecords& book);

// The VCALENDAR of an item's records alone, under the UID; nothing when they
// do not fit the tables of one book.
std::optional<std::string> item_calendar(const BookItem& item, const std::string& uid);

// Every month file and every perpetual item of the data folder as one
// VCALENDAR; reads the files as they are and writes nothing.
std::string export_ics(const platform::Files& files);

// Adds the events and to-dos of an iCalendar text to the book, writing
// nothing when dry_run or when an item has no room; throws ImportFailed when
// the text is not iCalendar or a save failed, with every file left as it was.
ImportReport import_ics(platform::Files& files, std::string_view text, bool dry_run);

struct FileOutcome {
    std::string name;
    ImportReport report;
};

struct CalendarMapping;
struct FileImage;

// An import of several files into one data folder, all or nothing: each file
// is read and mapped as it is added, without looking at the folder; apply()
// sets them against the folder's files, and nothing is written before write().
class ImportRun {
public:
    ImportRun();
    ~ImportRun();
    ImportRun(const ImportRun&) = delete;
    ImportRun& operator=(const ImportRun&) = delete;

    // Reads a file (iCalendar, vCard or CSV, told by its content) into the
    // run; throws ImportFailed, naming the file, when it is none of them or
    // is not sound.
    void add(const ImportInput& input);

    // Adds every file read to the book and cards of the folder, in memory,
    // and reports on each; throws ImportFailed when a data file cannot be
    // read or the card file has no room.
    void apply(const platform::Files& files);

    const std::vector<FileOutcome>& files() const { return m_outcomes; }
    // The sums of the files' reports, each note after its file's name.
    ImportReport total() const;

    // The data files that apply() changed, and writing them with the atomic
    // save, or none, with the change journal's entries for what was added in
    // a synced folder: after a failure those written are put back and
    // compared; ImportFailed says what failed and names any file not put back.
    std::vector<FileImage> changed_files() const;
    void write(platform::Files& files) const;

private:
    struct Read;
    std::vector<Read> m_read;
    std::vector<FileImage> m_changed;
    std::vector<storage::Change> m_journal;
    std::vector<FileOutcome> m_outcomes;
};

}  // namespace kelm::interchange
