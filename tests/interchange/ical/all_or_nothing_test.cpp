// SPDX-License-Identifier: MIT
// An import run of several files writes every changed data file or none,
// and the change journal of the synced folder with them: a failing system
// call at any moment, once or for good, leaves every file as it was, or
// names each file that could not be put back; never a temporary file beside
// them.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <map>

#include "interchange/ical/ical.h"
#include "interchange/ical/ical_book.h"
#include "interchange/import_report.h"
#include "support/faulty_calls.h"
#include "support/records.h"
#include "support/temp_folder.h"

namespace kelm::test {
namespace {

namespace fs = std::filesystem;
using Snapshot = std::map<std::string, std::vector<std::uint8_t>>;

// Every file of the folder and of its .kelm folder.
Snapshot snapshot(const TempFolder& dir) {
    Snapshot out;
    for (const auto& entry : fs::recursive_directory_iterator(dir.path()))
        if (entry.is_regular_file()) {
            const std::string name = fs::relative(entry.path(), dir.path()).string();
            out[name] = dir.read_file(name);
        }
    return out;
}

std::string event_on(int year, int month, int day, const std::string& text) {
    return "BEGIN:VEVENT\r\nUID:" + text + "\r\nDTSTAMP:20240101T000000Z\r\nDTSTART:" + std::to_string(year) +
           calendar::two_digits(month) + calendar::two_digits(day) + "T100000\r\nSUMMARY:" + text + "\r\nEND:VEVENT\r\n";
}

// A calendar that changes three month files (one of them new) and the
// perpetual table, and a vCard file that changes the card file.
std::vector<interchange::ImportInput> inputs() {
    std::string calendar = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//t//EN\r\n";
    calendar += event_on(1988, 3, 3, "March") + event_on(1988, 4, 4, "April") + event_on(1990, 6, 6, "June");
    calendar +=
        "BEGIN:VEVENT\r\nUID:w\r\nDTSTAMP:20240101T000000Z\r\nDTSTART:19880101T080000\r\nRRULE:FREQ=WEEKLY\r\n"
        "SUMMARY:Weekly\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    return {{"a.ics", calendar}, {"b.vcf", "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:New Card\r\nEND:VCARD\r\n"}};
}

class AllOrNothing : public ::testing::Test {
protected:
    void SetUp() override {
        platform::Files files(folder.path(), {});
        storage::Storage storage(files);
        make_full_folder(storage);
        // A synced folder, whose journal holds an entry of the organiser's.
        fs::create_directory(folder.path() / ".kelm");
        folder.write_file(".kelm/sync.sqlite", "state");
        folder.write_file(".kelm/journal", storage::journal_line({storage::Change::Kind::kCard, "Old", std::nullopt}));
        before = snapshot(folder);
        // What a run that succeeds leaves, in a copy of the folder.
        TempFolder copy;
        fs::create_directory(copy.path() / ".kelm");
        for (const auto& [name, bytes] : before) copy.write_file(name, bytes);
        platform::Files copy_files(copy.path(), {});
        interchange::ImportRun run;
        for (const auto& input : inputs()) run.add(input);
        run.apply(copy_files);
        run.write(copy_files);
        after = snapshot(copy);
        ASSERT_EQ(after.size(), before.size() + 1) << "a new month file";
        // The organiser's entry, then one for each record and card added (the
        // full perpetual table takes no weekly item).
        const std::string journal(after.at(".kelm/journal").begin(), after.at(".kelm/journal").end());
        std::string kinds;
        for (const storage::Change& c : storage::parse_journal(journal))
            kinds += static_cast<char>(c.kind) + std::string(c.before ? "" : "+");
        ASSERT_EQ(kinds, "CM+M+M+C+") << journal;
    }

    // Runs the import with the calls given; true when it wrote everything.
    bool import_with(FaultyCalls& calls, std::string& message) {
        platform::Files files(folder.path(), {}, calls);
        interchange::ImportRun run;
        for (const auto& input : inputs()) run.add(input);
        try {
            run.apply(files);
            run.write(files);
            return true;
        } catch (const interchange::ImportFailed& e) {
            message = e.what();
            return false;
        }
    }

    void put_back() {
        for (const auto& entry : fs::directory_iterator(folder.path())) fs::remove_all(entry.path());
        fs::create_directory(folder.path() / ".kelm");
        for (const auto& [name, bytes] : before) folder.write_file(name, bytes);
    }

    TempFolder folder;
    Snapshot before, after;
};

TEST_F(AllOrNothing, AFailureAtAnyCallLeavesEveryFileAsItWas) {
    int failures = 0;
    for (int error : {ENOSPC, EIO}) {
        for (int n = 1;; ++n) {
            put_back();
            FaultyCalls calls;
            calls.fail_nth(n, error);
            std::string message;
            const bool done = import_with(calls, message);
            if (!calls.fired()) {
                EXPECT_TRUE(done);
                EXPECT_EQ(snapshot(folder), after);
                break;
            }
            const Snapshot now = snapshot(folder);
            if (done) {
                // A failed call that the save does not depend on (a sync of the folder after a rename, say).
                EXPECT_TRUE(now == after) << "call " << n;
                continue;
            }
            ++failures;
            EXPECT_EQ(now, before) << "call " << n << ": " << message;
            EXPECT_NE(message.find("every file is as it was"), std::string::npos) << message;
        }
    }
    EXPECT_GT(failures, 20);
}

TEST_F(AllOrNothing, ADiskErrorThatPersistsNamesEveryFileThatHoldsTheImport) {
    bool named_some = false;
    for (int n = 1;; ++n) {
        put_back();
        FaultyCalls calls;
        calls.fail_from(n, ENOSPC);
        std::string message;
        const bool done = import_with(calls, message);
        if (!calls.fired()) break;
        if (done) continue;
        const Snapshot now = snapshot(folder);
        for (const auto& [name, bytes] : now)
            EXPECT_TRUE(before.contains(name) || after.contains(name)) << "left beside the files: " << name;
        for (const auto& [name, bytes] : after) {
            const auto found = now.find(name);
            const bool as_before = before.contains(name) ? found != now.end() && found->second == before.at(name)
                                                         : found == now.end();
            if (!as_before) {
                EXPECT_NE(message.find(name), std::string::npos) << "call " << n << ": " << name << " not named in: "
                                                                 << message;
                named_some = true;
            }
        }
        if (now == before) {
            EXPECT_NE(message.find("every file is as it was"), std::string::npos) << message;
        }
    }
    EXPECT_TRUE(named_some) << "some moment must leave a file that cannot be put back";
}

}  // namespace
}  // namespace kelm::test
