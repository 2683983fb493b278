// SPDX-License-Identifier: MIT
// The import into a data folder: every file of a run read and mapped first
// (iCalendar through the mapping, cards from vCard and CSV), then the changed
// data files written together, so that the run is all or nothing.
#include "interchange/ical/ical.h"

#include <algorithm>
#include <map>
#include <tuple>

#include "interchange/card_import.h"
#include "interchange/ical/folder.h"
#include "interchange/ical/mapping.h"
#include "storage/storage.h"

namespace kelm::interchange {

namespace {

using accountant::Record;

// What tells a record from another for "already in the book": its date (or
// code), time and description, and whether it is a marker.
using RecordKey = std::tuple<std::uint16_t, std::int16_t, std::string, bool>;
// The amount, the starting date and the flags are not in the key, so a record that differs from
// one in the book only in these counts as already there. The marker flag keeps a marker from
// matching the ordinary item of the same date, time and text.
RecordKey key_of(const Record& r) { return {r.date, r.time, std::string(r.text()), is_marker(r)}; }

}  // namespace

// The book as the run changes it: the perpetual table and the month files it
// touched, each with how many of every record it held before the run and
// not yet matched by an incoming one.
class BookImport {
public:
    // Counts instead of a plain set, so that a table with two identical items absorbs exactly two
    // incoming ones. The reference to the files is kept for loading months later, so they must
    // outlive this object.
    explicit BookImport(const platform::Files& files) : m_files(files), m_perpetuals(perpetual_table(files)) {
        for (const Record& p : m_perpetuals.records()) ++m_perpetuals_before[key_of(p)];
    }

    void add(const CalendarMapping& mapping, ImportReport& report) {
        for (const std::string& note : mapping.notes) report.notes.push_back(note);
        for (const MappedItem& item : mapping.items) add_item(item, report);
    }

    // Months that were loaded only to look for duplicates are left out, so an import that adds
    // nothing yields no images.
    std::vector<FileImage> changed_files() const {
        std::vector<FileImage> images;
        if (m_perpetuals_changed) images.push_back({"PERPETS MRT", m_perpetuals.file_bytes()});
        for (const auto& [field, month] : m_months)
            if (month.changed) images.push_back({field, month.records.file_bytes()});
        return images;
    }
    // Each record added, as the change journal records it.
    const std::vector<storage::Change>& changes() const { return m_changes; }

private:
    // The counts describe the month as the file held it. Records appended by the run are not
    // counted, so identical items within the imported text do not cancel each other.
    struct Month {
        accountant::MonthBook::Table records;
        std::map<RecordKey, int> before;
        bool changed = false;
    };

    enum class Added { kYes, kThere, kNoRoom };

    // Loads a month on first use and counts its records before anything is appended to it. Later
    // calls return the same entry with its additions, and the reference stays valid when other
    // months are added, because a std::map does not move its elements.
    Month& month_of(calendar::PackedDate d) {
        const int year = calendar::year_of(d), month = calendar::month_of(d);
        const std::string field = accountant::MonthBook::file_name(year, month);
        auto it = m_months.find(field);
        if (it == m_months.end()) {
            it = m_months.emplace(field, Month{month_records(m_files, year, month), {}, false}).first;
            for (const Record& r : it->second.records.records()) ++it->second.before[key_of(r)];
        }
        return it->second;
    }

    // Month and two-digit year for the notes: December 2005 gives 12/05.
    static std::string month_text(calendar::PackedDate d) {
        return calendar::two_digits(calendar::month_of(d)) + "/" + calendar::two_digits(calendar::year_of(d) % 100);
    }

    Added add_record(const Record& r) {
        Month& month = month_of(r.date);
        // Each match uses up one count. With one such record in the book and two incoming, the
        // first takes the count from 1 to 0 and is there already; the second finds 0 and is
        // appended. An unknown key starts at 0 and goes straight to the append.
        if (int& left = month.before[key_of(r)]; left > 0) {
            --left;
            return Added::kThere;
        }
        // A refused append returns before the month is marked changed and before a change is
        // noted, so the journal entries match the records really added.
        if (!month.records.append(r)) return Added::kNoRoom;
        month.changed = true;
        m_changes.push_back(accountant::record_change(storage::Change::Kind::kMonthRecord, nullptr, &r));
        return Added::kYes;
    }

    Added add_perpetual(const Record& r) {
        if (int& left = m_perpetuals_before[key_of(r)]; left > 0) {
            --left;
            return Added::kThere;
        }
        // Checked before the append, whose result is therefore not looked at. Duplicates were
        // matched above, so a full table still accepts an item it already holds.
        if (m_perpetuals.full()) return Added::kNoRoom;
        m_perpetuals.append(r);
        m_perpetuals.sort();
        m_perpetuals_changed = true;
        m_changes.push_back(accountant::record_change(storage::Change::Kind::kPerpetual, nullptr, &r));
        return Added::kYes;
    }

    // Puts one item's records into the tables first and decides afterwards what to report. When
    // only some of them fit, those stay in the tables in memory; the item then shows up in
    // no_room, which a caller has to look at before writing, as import_ics does.
    void add_item(const MappedItem& item, ImportReport& report) {
        if (!item.skipped.empty()) {
            ++report.skipped;
            report.notes.push_back(item.label + ": skipped, " + item.skipped);
            return;
        }
        int added = 0, there = 0;
        std::vector<std::string> full;
        auto count = [&](Added result, const std::string& where) {
            if (result == Added::kYes) ++added;
            if (result == Added::kThere) ++there;
            if (result == Added::kNoRoom) full.push_back(where);
        };
        for (const Record& p : item.perpetuals) count(add_perpetual(p), "the perpetual table holds 50 items already");
        for (const Record& r : item.records)
            count(add_record(r), "the month " + month_text(r.date) + " holds 300 items already");
        // Markers do not count as added or there, since the report is about the items themselves,
        // but a marker without room fails the whole item just as a record does.
        for (const Record& m : item.markers)
            if (add_record(m) == Added::kNoRoom)
                full.push_back("the month " + month_text(m.date) + " has no room for its marker");
        if (!full.empty()) {
            // Counted once per item however many of its records found no room, and only the first
            // reason is noted.
            ++report.no_room, ++report.skipped;
            report.notes.push_back(item.label + ": skipped, " + full.front());
            return;
        }
        // Three records all found in the book make one skipped item. With two added and one found,
        // the item goes on below: added grows by 2 and a note mentions the one date.
        if (added == 0 && there > 0) {
            ++report.skipped;
            report.notes.push_back(item.label + ": skipped, it is in the book already");
            return;
        }
        report.added += added;
        report.skipped += item.left_out;
        if (there > 0)
            report.notes.push_back(item.label + ": " + std::to_string(there) + " of its dates are in the book already");
        for (const std::string& note : item.notes) report.notes.push_back(item.label + ": " + note);
        report.replaced_characters += item.replaced;
        if (item.replaced > 0)
            report.notes.push_back(item.label + ": " + std::to_string(item.replaced) + " characters shown as ?");
        if (item.cut > 0) {
            report.cut += item.cut;
            report.notes.push_back(item.label + ": description cut to 27 characters");
        }
    }

    const platform::Files& m_files;
    accountant::PerpetualTable m_perpetuals;
    std::map<RecordKey, int> m_perpetuals_before;
    bool m_perpetuals_changed = false;
    std::map<std::string, Month> m_months;
    std::vector<storage::Change> m_changes;
};

// Defined here because the header only declares it. The vector of Read needs the full type to be
// destroyed, which is why the constructor and destructor are defined below this point.
struct ImportRun::Read {
    std::string name;
    ImportKind kind = ImportKind::kCsv;
    CalendarMapping mapping;
    std::vector<std::string> cards;
    ImportReport report;  // what reading the cards found: cut and replaced characters
};

ImportRun::ImportRun() = default;
ImportRun::~ImportRun() = default;

void ImportRun::add(const ImportInput& input) {
    Read read{input.name, ImportKind::kCsv, {}, {}, {}};
    try {
        read.kind = import_kind_of(input.text);
        // The parsed calendar is a temporary that ends with this statement, so the mapping must
        // not keep pointers into it.
        if (read.kind == ImportKind::kICalendar)
            read.mapping = map_calendar(parse_calendar(input.text).get(), input.text.size());
        else
            read.cards = read_cards(input.text, read.kind, read.report);
    } catch (const ImportFailed& e) {
        throw ImportFailed(input.name.empty() ? std::string(e.what()) : input.name + ": " + e.what());
    }
    // Reached only when the whole file was read, so a file that throws leaves the run as it was.
    m_read.push_back(std::move(read));
}

// Starts afresh from the files read, which it does not alter, so it can be called again, for
// instance against a folder that has changed since.
void ImportRun::apply(const platform::Files& files) {
    m_outcomes.clear();
    m_changed.clear();
    m_journal.clear();
    try {
        // Created on first need, so a run of cards alone never loads the book. All calendars share
        // one BookImport, so a later file meets the counts and the free room that the earlier ones
        // left.
        std::unique_ptr<BookImport> book;
        std::unique_ptr<CardImport> cards;
        for (const Read& read : m_read) {
            FileOutcome outcome{read.name, read.report};
            if (read.kind == ImportKind::kICalendar) {
                if (!book) book = std::make_unique<BookImport>(files);
                book->add(read.mapping, outcome.report);
            } else {
                if (!cards) cards = std::make_unique<CardImport>(files);
                try {
                    cards->add(read.cards, outcome.report);
                } catch (const ImportFailed& e) {
                    throw ImportFailed(read.name.empty() ? std::string(e.what()) : read.name + ": " + e.what());
                }
            }
            m_outcomes.push_back(std::move(outcome));
        }
        // Filled only after every file has been added. An exception in the loop leaves both lists
        // empty, and write() then does nothing.
        if (book) m_changed = book->changed_files();
        if (cards && cards->changed()) m_changed.push_back({"ROLODISKMRT", cards->file_bytes()});
        if (book) m_journal = book->changes();
        if (cards) m_journal.insert(m_journal.end(), cards->changes().begin(), cards->changes().end());
    } catch (const storage::LoadFailed& e) {
        throw ImportFailed(std::string(e.what()) + "; nothing was imported");
    }
}

ImportReport ImportRun::total() const {
    ImportReport total;
    for (const FileOutcome& f : m_outcomes) {
        total.added += f.report.added, total.skipped += f.report.skipped, total.cut += f.report.cut;
        total.replaced_characters += f.report.replaced_characters, total.no_room += f.report.no_room;
        for (const std::string& note : f.report.notes)
            total.notes.push_back(f.name.empty() ? note : f.name + ": " + note);
    }
    return total;
}

std::vector<FileImage> ImportRun::changed_files() const { return m_changed; }

// The journal, when the folder keeps one, is one file more of the run: written
// first, and put back with the data files when one of them fails.
void ImportRun::write(platform::Files& files) const {
    if (m_changed.empty()) return;
    // Three outcomes: a failure stops the run before any file is written, an empty optional means
    // no journal image, and otherwise the updated journal joins the images.
    platform::Expected<std::optional<storage::JournalUpdate>> journal = storage::journal_update(files, m_journal);
    if (!journal)
        throw ImportFailed("cannot read " + std::string(storage::kJournalName) + ": " + journal.failure().reason +
                           "; nothing was imported, every file is as it was");
    std::vector<FileImage> images;
    if (*journal)
        images.push_back(
            {{}, {(*journal)->after.begin(), (*journal)->after.end()}, std::string(storage::kJournalName)});
    images.insert(images.end(), m_changed.begin(), m_changed.end());
    write_all_or_none(files, images);
}

ImportReport import_ics(platform::Files& files, std::string_view text, bool dry_run) {
    if (import_kind_of(text) != ImportKind::kICalendar)
        throw ImportFailed("the file is not iCalendar (no BEGIN:VCALENDAR); nothing was imported");
    ImportRun run;
    // The empty name keeps file prefixes out of the error texts and the notes.
    run.add({"", std::string(text)});
    run.apply(files);
    ImportReport report = run.total();
    // Half a file imported would leave the user to find which items are missing.
    if (!dry_run && report.no_room == 0) run.write(files);
    return report;
}

}  // namespace kelm::interchange
