// SPDX-License-Identifier: MIT
// A data folder and a vdir for the sync's tests: data files written as the
// organiser would (with its journal entries), the vdir's files changed as a
// phone's sync would change them, and runs of the sync with what they said.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

#include "interchange/text.h"
#include "platform/files.h"
#include "storage/journal.h"
#include "support/records.h"
#include "support/temp_folder.h"
#include "sync/book.h"
#include "sync/calendar.h"
#include "sync/collection.h"
#include "sync/reconcile.h"
#include "sync/state.h"

namespace kelm::test {

using sync::Content;

inline calendar::PackedDate day(int y, int m, int d) { return calendar::pack_date(y, m, d); }

// The record's fixed-size stored form as a string, which is how journal() takes the before and
// after of a month or perpetual record.
inline std::string record_bytes(const Record& r) {
    std::array<std::uint8_t, accountant::kRecordSize> b{};
    r.write_bytes(b);
    return {b.begin(), b.end()};
}

// A card file of texts in the order given (the store keeps them sorted on load).
inline std::string card_file(const std::vector<std::string>& texts) {
    std::string file;
    for (const std::string& t : texts) file += t + '\0';
    // Each text is closed by its own NUL and three more end the file, so {"A", "B"} gives A, NUL,
    // B and four NULs. cards() relies on this: the first empty text ends its reading.
    return file + std::string(3, '\0');
}

// Two temporary folders and the options of a run, which start out aimed at them. A test may aim
// options.data or options.vdir elsewhere: the runs and the vdir helpers then follow the options,
// while the helpers that write or read data files stay with the fixture's own data folder.
class SyncFolders {
public:
    TempFolder data, vdir;
    sync::Options options;
    // Holds the output of the latest run alone; each run replaces it, also one that throws.
    std::string said;

    SyncFolders() {
        options.data = data.path();
        options.vdir = vdir.path();
    }

    // Both folders as another's hold them, the state naming this vdir.
    void copy_from(const SyncFolders& other) {
        for (const auto& [from, to] : {std::pair{&other.data, &data}, std::pair{&other.vdir, &vdir}})
            std::filesystem::copy(from->path(), to->path(), std::filesystem::copy_options::recursive);
        // The copied state still names the other fixture's vdir, and a run with it would be
        // refused as aimed at another vdir. Without a state there is nothing to correct.
        sync::State state(data.path());
        if (!state.exists()) return;
        // Carries the new vdir identity and no changes to the synced items, so the copied entries
        // stay as they were.
        sync::StateChanges moved;
        moved.vdir = sync::State::vdir_identity(vdir.path());
        state.write(moved);
    }

    // One run; what it said is kept in `said`.
    sync::Outcome run(bool force = false) {
        std::ostringstream out;
        // Force is set on a copy, so that a forced run does not leave the next run() forced as
        // well.
        sync::Options o = options;
        o.force = force;
        try {
            const sync::Outcome outcome = sync::reconcile(o, out);
            said = out.str();
            return outcome;
        } catch (...) {
            // A refused run prints what it would have done before it throws, and tests read that
            // list after catching the refusal, so the output is kept before the exception goes on.
            said = out.str();
            throw;
        }
    }
    // Runs until a run writes nothing; the number of runs that wrote.
    int run_to_fixpoint(int limit = 6) {
        for (int n = 0; n < limit; ++n)
            if (!run().wrote) return n;
        ADD_FAILURE() << "no fixpoint after " << limit << " runs; the last said:\n" << said;
        return limit;
    }

    // --- the data folder, as the organiser writes it ----------------------------
    void write_month(int year, int month, const std::vector<Record>& records) {
        // Replaces the whole month file and adds no journal entry. A test that wants the
        // organiser's save, rather than a file changed behind the journal, calls journal() as
        // well.
        data.write_file(platform::file_name_of(accountant::MonthBook::file_name(year, month)), file_image(records));
    }
    std::vector<Record> month(int year, int month) const {
        const std::string name = platform::file_name_of(accountant::MonthBook::file_name(year, month));
        // A month without a file reads as no records, so a caller need not know whether the file
        // exists.
        return data.has_file(name) ? records_of(data.read_file(name)) : std::vector<Record>{};
    }
    void write_perpetuals(const std::vector<Record>& records) { data.write_file("PERPETS.MRT", file_image(records)); }
    void write_cards(const std::vector<std::string>& texts) { data.write_file("ROLODISK.MRT", card_file(texts)); }
    std::vector<std::string> cards() const {
        std::vector<std::string> out;
        const std::vector<std::uint8_t> bytes = data.read_file("ROLODISK.MRT");
        std::string text(bytes.begin(), bytes.end());
        // Undoes card_file(): cuts at each NUL and stops at the first empty text, which is the
        // padding at the end.
        for (std::size_t at = 0; at < text.size() && text[at] != '\0';) {
            const std::size_t end = text.find('\0', at);
            out.push_back(text.substr(at, end - at));
            at = end + 1;
        }
        return out;
    }
    // An edit as the organiser journals it at its save.
    void journal(storage::Change::Kind kind, const std::optional<std::string>& before,
                 const std::optional<std::string>& after) {
        // Entries are appended to what the journal already holds. An empty before means a new
        // item, an empty after a deleted one.
        platform::Files files(data.path(), {});
        ASSERT_EQ(storage::append_to_journal(files, {{kind, before, after}}), std::nullopt);
    }
    void edit_record(int year, int m, const Record& before, const Record& after) {
        std::vector<Record> records = month(year, m);
        // The new record takes the place of the old one, so the order in the file stays the same;
        // records equal to the old one are all replaced.
        for (Record& r : records)
            if (r == before) r = after;
        write_month(year, m, records);
        journal(storage::Change::Kind::kMonthRecord, record_bytes(before), record_bytes(after));
    }

    // --- the vdir, as the phone's side changes it ---------------------------------
    std::map<std::string, std::string> files(const std::string& collection) const {
        std::map<std::string, std::string> out;
        // With an error code, a collection folder that does not exist gives an empty map instead
        // of an exception.
        std::error_code ec;
        const std::string extension = collection == "calendar" ? ".ics" : ".vcf";
        for (const auto& e : std::filesystem::directory_iterator(options.vdir / collection, ec))
            if (e.path().filename().string().ends_with(extension))  // a save stopped midway leaves its temporary
                out[e.path().filename().string()] = text_of(collection, e.path().filename().string());
        return out;
    }
    // The one file whose text holds the words.
    std::string file_with(const std::string& collection, std::string_view words) const {
        // Searches the text as stored, with long lines still folded, so the words must be short
        // enough not to be split by a fold. Two matches or none fail the test, but the caller
        // still gets a name or an empty string.
        std::string found;
        for (const auto& [name, text] : files(collection))
            if (text.find(words) != std::string::npos) {
                EXPECT_TRUE(found.empty()) << "two files hold " << words;
                found = name;
            }
        EXPECT_FALSE(found.empty()) << "no file holds " << words;
        return found;
    }
    std::string text_of(const std::string& collection, const std::string& name) const {
        // Read in binary so that the CRLF line ends reach the tests unchanged. A file that cannot
        // be opened gives an empty text.
        std::ifstream in(options.vdir / collection / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    void phone_writes(const std::string& collection, const std::string& name, const std::string& text) {
        std::filesystem::create_directories(options.vdir / collection);
        std::ofstream(options.vdir / collection / name, std::ios::binary | std::ios::trunc) << text;
    }
    void phone_replaces(const std::string& collection, const std::string& name, std::string_view from,
                        std::string_view to) {
        // Only the first occurrence is replaced and the rest of the file is kept, as a phone that
        // edits one property would leave it. A missing text fails here, where the file can still
        // be shown.
        std::string text = text_of(collection, name);
        const std::size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from << " not in\n" << text;
        text.replace(at, from.size(), to);
        phone_writes(collection, name, text);
    }
    void phone_removes(const std::string& collection, const std::string& name) {
        std::filesystem::remove(options.vdir / collection / name);
    }

    // --- both sides -----------------------------------------------------------------
    // Every file of both folders (the vdir the runs are given) with its modification time.
    std::map<std::string, std::pair<long, long>> times() const {
        std::map<std::string, std::pair<long, long>> out;
        std::error_code ec;
        for (const auto* root : {&data.path(), &options.vdir})
            for (const auto& e : std::filesystem::recursive_directory_iterator(*root, ec)) {
                // lstat takes the time of a link itself, not of its target. The nanoseconds are
                // kept because two writes in a test often fall in the same second.
                struct stat st {};
                ::lstat(e.path().c_str(), &st);
                out[e.path().string()] = {st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
            }
        return out;
    }
    // What Kelm holds and what the vdir's files map to, each sorted.
    std::pair<std::vector<Content>, std::vector<Content>> sides(const sync::CollectionKind& kind) const {
        sync::Book book(data.path(), platform::SystemCalls::real());
        std::vector<Content> here, there;
        for (const sync::HereItem& i : kind.name() == "calendar" ? book.calendar_items() : book.card_items())
            here.push_back(i.content);
        std::set<std::string> uids;
        for (const auto& [name, text] : files(std::string(kind.name()))) {
            // Each vdir file must map to something Kelm can hold and have a UID of its own, so
            // this suits tests where no file is meant to be left alone.
            const sync::Mapped m = kind.map(text, nullptr);
            EXPECT_TRUE(m.content) << name << ": " << m.reason;
            EXPECT_TRUE(uids.insert(m.uid).second) << "UID twice: " << m.uid;
            if (m.content) there.push_back(*m.content);
        }
        // The data folder and the vdir list their items in different orders. Sorted vectors,
        // unlike sets, also keep items that occur twice.
        std::sort(here.begin(), here.end());
        std::sort(there.begin(), there.end());
        return {here, there};
    }
    void expect_both_sides_equal() const {
        for (const sync::CollectionKind* kind : {&sync::calendar_kind(), &sync::cards_kind()}) {
            const auto [here, there] = sides(*kind);
            EXPECT_EQ(here.size(), there.size()) << kind->name();
            // Gathers the items missing from one side for the failure message. It stays empty when
            // the sides differ just in how often an item occurs, say twice here and once there;
            // the comparison of the vectors below catches that.
            std::string only;
            for (const Content& c : here)
                if (std::find(there.begin(), there.end(), c) == there.end()) only += "\n  only here: " + kind->label(c);
            for (const Content& c : there)
                if (std::find(here.begin(), here.end(), c) == here.end()) only += "\n  only there: " + kind->label(c);
            EXPECT_TRUE(here == there) << kind->name() << " differs:" << only;
        }
    }
};

}  // namespace kelm::test
