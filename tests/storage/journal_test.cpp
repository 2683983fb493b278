// SPDX-License-Identifier: MIT
// The change journal: its lines read back as written, damaged lines are passed
// over, it is kept only in a synced folder, and the organiser writes one entry
// per edit at its save, so that an edited item can be followed.
#include <gtest/gtest.h>

#include <functional>

#include "platform/files.h"
#include "screens/accountant/screen_fixture.h"
#include "storage/journal.h"
#include "support/faulty_calls.h"
#include "support/temp_folder.h"

namespace kelm::test {
namespace {

using storage::Change;
using Kind = Change::Kind;

std::string text_of(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

std::string bytes_of(const Record& r) {
    std::array<std::uint8_t, accountant::kRecordSize> b{};
    r.write_bytes(b);
    return {b.begin(), b.end()};
}

TEST(Journal, LinesReadBackAsWrittenAndDamagedOnesArePassedOver) {
    const std::vector<Change> entries = {
        {Kind::kMonthRecord, std::nullopt, std::string("\x01\x00\xff", 3)},
        {Kind::kPerpetual, std::string("old"), std::nullopt},
        {Kind::kCard, std::string("Adams\n\n\n\n\n"), std::string("Adams\n555-0101\n\n\n\n")},
        {Kind::kCard, std::string(), std::string("x")},  // an empty text is not nothing
    };
    std::string text;
    for (const Change& c : entries) text += storage::journal_line(c);
    EXPECT_EQ(storage::parse_journal(text), entries);
    EXPECT_EQ(storage::journal_line(entries[1]), "P 6f6c64 -\n");

    const std::string damaged = "X 00 -\n"  // no such kind
                                "M 0 -\n"   // half a byte
                                "M zz -\n"  // not hexadecimal
                                "M - -\n"   // nothing to nothing
                                "C 41\n" +  // one field
                                storage::journal_line(entries[2]) + "M 4142 43";  // the last line cut
    EXPECT_EQ(storage::parse_journal(damaged), std::vector<Change>{entries[2]});
}

TEST(Journal, IsKeptOnlyInASyncedFolderAndAppendedTo) {
    TempFolder dir;
    platform::Files files(dir.path(), {});
    const Change first{Kind::kCard, std::nullopt, std::string("A\n\n\n\n\n")};
    const Change second{Kind::kCard, std::string("A\n\n\n\n\n"), std::nullopt};
    EXPECT_EQ(storage::append_to_journal(files, {first}), std::nullopt);
    EXPECT_FALSE(dir.has_file(".kelm"));

    std::filesystem::create_directory(dir.path() / ".kelm");
    dir.write_file(".kelm/sync.sqlite", "state");
    EXPECT_EQ(storage::append_to_journal(files, {first}), std::nullopt);
    EXPECT_EQ(storage::append_to_journal(files, {second}), std::nullopt);
    EXPECT_EQ(storage::parse_journal(text_of(dir.read_file(".kelm/journal"))), (std::vector<Change>{first, second}));

    // A failed save leaves the journal as it was, and nothing beside it.
    FaultyCalls calls;
    platform::Files failing(dir.path(), {}, calls);
    calls.fail_on("journal", FaultyCalls::Call::kRename, ENOSPC);
    EXPECT_EQ(storage::append_to_journal(failing, {first}).value_or(platform::Failure{}).error, ENOSPC);
    EXPECT_EQ(storage::parse_journal(text_of(dir.read_file(".kelm/journal"))), (std::vector<Change>{first, second}));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path() / ".kelm"), {}), 2);
}

// An entry goes with the save it came before: a file that cannot be saved
// puts the journal back, and the entries wait for the next save. The
// organiser's saves go on when only the journal fails; a command's do not.
TEST(Journal, EntriesAreWrittenWithTheFileTheyCameBeforeOrNotAtAll) {
    using Call = FaultyCalls::Call;
    const Change earlier{Kind::kCard, std::string("Old\n\n\n\n\n"), std::nullopt};
    const Change added{Kind::kMonthRecord, std::nullopt, std::string(42, 'r')};
    const std::vector<std::uint8_t> month{'m', 0};
    struct Case {
        const char* what;
        bool command;
        const char* failing;  // the file whose save fails once
        bool saved;           // MAR85.MON written
        std::vector<Change> journal;
    };
    const Case cases[] = {
        {"the data file fails", false, "MAR85.MON", false, {earlier}},
        {"a command's data file fails", true, "MAR85.MON", false, {earlier}},
        {"the journal fails in the organiser", false, "journal", true, {earlier}},
        {"the journal fails in a command", true, "journal", false, {earlier}},
    };
    for (const Case& c : cases) {
        TempFolder dir;
        std::filesystem::create_directory(dir.path() / ".kelm");
        dir.write_file(".kelm/sync.sqlite", "state");
        dir.write_file(".kelm/journal", storage::journal_line(earlier));
        FaultyCalls calls;
        platform::Files files(dir.path(), {}, calls);
        storage::Storage storage(files);
        if (c.command) storage.require_journal();
        storage.note_change(added);
        calls.fail_on(c.failing, Call::kRename, ENOSPC);
        try {
            storage.save_file("MAR85   MON", month);
            EXPECT_TRUE(c.saved) << c.what;
        } catch (const storage::SaveFailed& e) {
            EXPECT_FALSE(c.saved) << c.what;
            EXPECT_EQ(e.file(), std::string(c.failing) == "journal" ? ".kelm/journal" : c.failing) << c.what;
        }
        EXPECT_EQ(dir.has_file("MAR85.MON"), c.saved) << c.what;
        EXPECT_EQ(storage::parse_journal(text_of(dir.read_file(".kelm/journal"))), c.journal) << c.what;
        // The next save that can be made writes the entry once.
        calls.clear();
        storage.save_file("MAR85   MON", month);
        EXPECT_EQ(storage::parse_journal(text_of(dir.read_file(".kelm/journal"))), (std::vector<Change>{earlier, added}))
            << c.what;
    }
}

// The organiser in a synced folder: each edit is one entry, old to new, written when it saves.
TEST(Journal, TheOrganiserWritesAnEntryForEachEditAtItsSave) {
    Harness s;
    const Record before = item(calendar::pack_date(1985, 3, 15), 900, "old text");
    s.write_file("MAR85.MON", file_image({before, item(calendar::pack_date(1985, 3, 15), 1000, "gone")}));
    s.write_file("ROLODISK.MRT", std::string("Adams\n\n\n\n\n\0\0\0\0", 14));
    std::filesystem::create_directory(s.dir() / ".kelm");
    s.write_file(".kelm/sync.sqlite", "state");
    open_day_list(s, "3/15/85");
    s.press({key::kLeft, key::kF6});
    s.type("new text\r");
    s.press(key::kDown);
    s.press(key::kF7);
    s.type("Y");
    EXPECT_FALSE(s.has_file(".kelm/journal"));  // nothing is written per keystroke
    s.press(key::kF3);
    s.press(key::kF7);
    s.type("Y");
    s.quit();

    Record after = before;
    after.set_text("new text");
    const std::vector<Change> expected = {
        {Kind::kMonthRecord, bytes_of(before), bytes_of(after)},
        {Kind::kMonthRecord, bytes_of(item(calendar::pack_date(1985, 3, 15), 1000, "gone")), std::nullopt},
        {Kind::kCard, std::string("Adams\n\n\n\n\n"), std::nullopt},
    };
    EXPECT_EQ(storage::parse_journal(text_of(s.read_file(".kelm/journal"))), expected);
}

// A hang-up while an edit is under way saves what the screen holds by then
// (the entry form has cleared a flag before its question, the card editor
// holds its form): the journal has the edit as the screen's own store would
// have noted it, so that the sync follows it.
TEST(Journal, WhatAHangUpSavesIsJournalledAsTheEditWouldBe) {
    const Record business = item(calendar::pack_date(1985, 3, 15), 900, "Meeting", accountant::kBusiness);
    Record monthly = perpetual(accountant::recurrence_code(accountant::Recurrence::kMonthly, 1), "Rent", 0);
    monthly.flags |= accountant::kBusiness | accountant::kAppointment;
    const std::string adams = "Adams\n\n\n\n\n";
    struct Case {
        const char* what;
        std::function<void(Harness&)> keys;
        Kind kind;
        std::optional<std::string> before;
    };
    const Case cases[] = {
        {"the entry form's personal/business question",
         [](Harness& s) {
             open_day_list(s, "3/15/85");
             s.press({key::kLeft, key::kLeft, key::kF6});
         },
         Kind::kMonthRecord, bytes_of(business)},
        {"the same question of a perpetual item",
         [](Harness& s) {
             open_month_selection(s, "3/15/85");
             s.press({key::kF5, key::kLeft, key::kLeft, key::kF6});
         },
         Kind::kPerpetual, bytes_of(monthly)},
        {"a card in the editor",
         [](Harness& s) {
             s.write_readable_config();
             s.start_at_menu();
             s.press({key::kF3, key::kF6, 'O'});
         },
         Kind::kCard, adams},
        {"a card being added",
         [](Harness& s) {
             s.write_readable_config();
             s.start_at_menu();
             s.press({key::kF3, key::kF5, 'z', 'o', 'e'});
         },
         Kind::kCard, std::nullopt},
    };
    for (const Case& c : cases) {
        Harness s;
        s.write_file("MAR85.MON", file_image({business}));
        s.write_file("PERPETS.MRT", file_image({monthly}));
        s.write_file("ROLODISK.MRT", adams + std::string(3, '\0'));
        std::filesystem::create_directory(s.dir() / ".kelm");
        s.write_file(".kelm/sync.sqlite", "state");
        c.keys(s);
        s.platform().hang_up();
        s.settle();
        ASSERT_TRUE(s.finished()) << c.what;
        // What was saved, as the journal names it.
        std::optional<std::string> saved;
        if (c.kind == Kind::kMonthRecord) saved = bytes_of(records_of(s.read_file("MAR85.MON")).at(0));
        if (c.kind == Kind::kPerpetual) saved = bytes_of(records_of(s.read_file("PERPETS.MRT")).at(0));
        if (c.kind == Kind::kCard) {
            // The one card that was not in the file before.
            const std::string file = text_of(s.read_file("ROLODISK.MRT"));
            for (std::size_t at = 0; at < file.size() && file[at] != '\0' && !saved; at = file.find('\0', at) + 1)
                if (file.substr(at, file.find('\0', at) - at) != adams) saved = file.substr(at, file.find('\0', at) - at);
        }
        ASSERT_NE(saved, c.before) << c.what << ": the hang-up saved no change";
        EXPECT_EQ(storage::parse_journal(text_of(s.read_file(".kelm/journal"))),
                  (std::vector<Change>{{c.kind, c.before, saved}}))
            << c.what;
    }
}

}  // namespace
}  // namespace kelm::test
