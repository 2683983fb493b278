// SPDX-License-Identifier: MIT
// The organiser and its files at start-up and while it runs: a folder where
// files cannot be saved, a file that cannot be read, files that were cut, and
// saves that fail when the calendar moves to another month.
#include <gtest/gtest.h>

#include <cerrno>

#include "shell/file_notices.h"
#include "support/faulty_calls.h"
#include "support/full_files.h"
#include "support/harness.h"

namespace kelm::test {
namespace {

std::size_t files_in(const std::filesystem::path& dir) {
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(dir), {}));
}

// RETURN, the date and no introduction: the start-up dialogue up to the loads
// of the notepad and the month.
void answer_start_up(Harness& s) {
    s.press(key::kEnter);
    s.type("3/15/85");
    s.press(key::kEnter);
    s.press(key::kEnter);
}

// The notice's three lines above "Press RETURN.", trimmed and joined by "|":
// at the foot of the start-up screen, in the prompt area at 80 columns.
std::string notice(Harness& s) {
    const bool eighty = s.screen().columns() == 80;
    const int first = eighty ? 18 : 21;
    std::string text;
    for (int row = first; row < first + 3; ++row) {
        std::string line = s.text(0, row, eighty ? 39 : 40);
        line.erase(line.find_last_not_of(' ') + 1);
        text += (row > first ? "|" : "") + line;
    }
    return text;
}

// A read-only folder, or one deleted before the start: the reason, a key, the
// end, and nothing written.
TEST(FileSafety, AFolderWhereFilesCannotBeSavedEndsTheStartBeforeAnyWork) {
    for (const bool deleted : {false, true}) {
        FaultyCalls calls;
        Harness s({.calls = &calls});
        if (deleted) std::filesystem::remove(s.dir());
        else calls.fail_nth(1, EROFS);  // the check's first file
        s.start();
        EXPECT_EQ(notice(s), std::string("Files cannot be saved in this folder|(") +
                                 (deleted ? "folder gone" : "no permission") + ").|Nothing was changed.")
            << s.dump();
        s.press(key::kEnter);
        EXPECT_TRUE(s.finished());
        EXPECT_EQ(s.exit_status(), 1);
        if (deleted) {
            EXPECT_FALSE(std::filesystem::exists(s.dir())) << "not made again";
        } else {
            EXPECT_EQ(files_in(s.dir()), 0u);
        }
    }
}

// A file that cannot be read, whether loaded before the first key or after the
// date: its name and reason, a key, the end, and not one file written.
TEST(FileSafety, AnUnreadableFileAtStartUpEndsWithoutTouchingAnything) {
    struct Case {
        const char* name;
        bool after_date;
    };
    for (const Case c : {Case{"ROLODISK.MRT", false}, Case{"NOTES.NP", true}, Case{"MAR85.MON", true}}) {
        FaultyCalls calls;
        calls.fail_on(c.name, FaultyCalls::Call::kOpen, EACCES);
        Harness s({.calls = &calls});
        s.write_file(c.name, std::string(3, '\0'));
        s.start();
        if (c.after_date) answer_start_up(s);
        EXPECT_EQ(notice(s), "Cannot read " + std::string(c.name) + "|(no permission).|Nothing was changed.")
            << s.dump();
        s.press(key::kEnter);
        EXPECT_TRUE(s.finished()) << c.name;
        EXPECT_EQ(s.exit_status(), 1);
        EXPECT_EQ(files_in(s.dir()), 1u) << c.name;
        EXPECT_EQ(s.read_file(c.name).size(), 3u) << c.name;
    }
}

// A file longer than its buffer: the user is told its name and size at
// start-up (the cards before the first key, the month after the date), and the
// first save keeps the whole file aside.
TEST(FileSafety, ACutFileIsNamedAtStartUpAndKeptWholeAside) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        bool after_date;
        const char* told;
    };
    std::vector<std::uint8_t> cards = full_card_store(shell::Organiser::kNotepadCapacity * 2 / 3);
    cards.insert(cards.end() - 3, 30000, 'x');
    std::vector<std::uint8_t> month = full_month();
    month.insert(month.begin(), month.begin(), month.begin() + 20 * accountant::kRecordSize);
    for (const Case& c :
         {Case{"ROLODISK.MRT", cards, false, "14333 read.|All of it is kept as ROLODISK.MRT~."},
          Case{"MAR85.MON", month, true, "12643 read.|All of it is kept as MAR85.MON~."}}) {
        Harness s;
        s.write_file(c.name, c.bytes);
        s.start();
        if (c.after_date) answer_start_up(s);
        EXPECT_EQ(notice(s), c.name + std::string(" was cut:|") + std::to_string(c.bytes.size()) + " bytes, " + c.told)
            << s.dump();
        s.press(key::kEnter);
        if (!c.after_date) answer_start_up(s);
        s.quit();
        EXPECT_EQ(s.exit_status(), 0);
        EXPECT_EQ(s.read_file(std::string(c.name) + "~"), c.bytes) << c.name;
        EXPECT_LT(s.read_file(c.name).size(), c.bytes.size()) << c.name;
    }
}

// A month cut when the calendar moves to it is named then, and kept aside too.
TEST(FileSafety, AMonthCutWhenTheCalendarReachesItIsNamedAndKeptAside) {
    std::vector<std::uint8_t> april = full_month();
    april.insert(april.begin(), april.begin(), april.begin() + 5 * accountant::kRecordSize);
    Harness s;
    s.write_file("APR85.MON", april);
    s.start_at_menu();
    s.press({key::kF1, key::kEnter, '+'});
    EXPECT_EQ(notice(s), "APR85.MON was cut:|" + std::to_string(april.size()) +
                             " bytes, 12643 read.|All of it is kept as APR85.MON~.")
        << s.dump();
    s.press(key::kEnter);
    s.quit();
    EXPECT_EQ(s.exit_status(), 0);
    EXPECT_EQ(s.read_file("APR85.MON~"), april);
}

// The month save at a change of month fails: the program goes on, says which
// file and why, and saves it when the user retries after making room.
TEST(FileSafety, AFailedMonthSaveAtAMonthChangeLetsTheUserRetry) {
    FaultyCalls calls;
    Harness s({.calls = &calls});
    const std::vector<std::uint8_t> march = file_image({item(calendar::pack_date(1985, 3, 20), 900, "dentist")});
    s.write_file("MAR85.MON", march);
    s.start_at_menu();
    s.press({key::kF1, key::kEnter});  // the month calendar
    calls.fail_on("MAR85.MON", FaultyCalls::Call::kRename, ENOSPC);
    s.press('+');
    EXPECT_FALSE(s.finished());
    EXPECT_NE(s.dump().find("ERROR - No DISK Space!"), std::string::npos) << s.dump();
    EXPECT_NE(s.dump().find("MAR85.MON (disk full)"), std::string::npos) << s.dump();
    EXPECT_TRUE(s.has_file("NOTES.NP")) << "every other file is saved at once";
    calls.clear();
    s.press('R');
    EXPECT_FALSE(s.finished());
    EXPECT_EQ(s.read_file("MAR85.MON"), march);
    s.quit();
    EXPECT_EQ(s.exit_status(), 0);
    EXPECT_TRUE(s.has_file("APR85.MON"));
}

// A month that cannot be read when the calendar reaches it: the user is told,
// the other files are saved and the unreadable one is left alone.
TEST(FileSafety, AnUnreadableMonthLaterOnSavesTheRestAndEnds) {
    FaultyCalls calls;
    calls.fail_on("APR85.MON", FaultyCalls::Call::kOpen, EACCES);
    Harness s({.calls = &calls});
    s.write_file("APR85.MON", std::string(3, '\0'));
    s.start_at_menu();
    s.press({key::kF1, key::kEnter});
    s.press('+');
    EXPECT_EQ(notice(s), "Cannot read APR85.MON|(no permission).|It is left alone; the rest is saved.") << s.dump();
    s.press(key::kEnter);
    EXPECT_TRUE(s.finished());
    EXPECT_EQ(s.exit_status(), 1);
    EXPECT_EQ(s.read_file("APR85.MON").size(), 3u);
    for (const char* saved : {"MAR85.MON", "NOTES.NP", "ROLODISK.MRT", "CALC.MRT", "PERPETS.MRT"})
        EXPECT_TRUE(s.has_file(saved)) << saved;
}

// The list of files not saved: every file with its reason while the lines
// allow, else as many as fit and the rest by count and name; no line too long.
TEST(FailureList, NamesEveryFileInTheLinesItHas) {
    const auto failed = [](const char* file, int error) { return storage::SaveFailed(file, platform::save_failure(error)); };
    const std::vector<storage::SaveFailed> five = {failed("PERPETS.MRT", ENOSPC), failed("MAR85.MON", ENOSPC),
                                                   failed("NOTES.NP", EACCES), failed("ROLODISK.MRT", EIO),
                                                   failed("CALC.MRT", ENOSPC)};
    struct Case {
        const char* what;
        std::vector<storage::SaveFailed> failed;
        std::size_t most;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"one file", {failed("NOTES.NP", EACCES)}, 3, {"Not saved: NOTES.NP (no permission)"}},
        {"five files with room",
         five,
         12,
         {"Not saved: PERPETS.MRT (disk full),", "MAR85.MON (disk full), NOTES.NP (no", "permission), ROLODISK.MRT (write",
          "error), CALC.MRT (disk full)"}},
        {"five files in three lines",
         five,
         3,
         {"Not saved: PERPETS.MRT (disk full),", "MAR85.MON (disk full) and 3 more:", "NOTES.NP, ROLODISK.MRT, CALC.MRT"}},
        {"five files in two lines", five, 2, {"Not saved: PERPETS.MRT, MAR85.MON,", "NOTES.NP, ROLODISK.MRT, CALC.MRT"}},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> lines = shell::failure_lines(c.failed, 38, c.most);
        EXPECT_EQ(lines, c.lines) << c.what;
        EXPECT_LE(lines.size(), c.most) << c.what;
        for (const std::string& line : lines) EXPECT_LE(line.size(), 38u) << c.what << ": " << line;
    }
}

}  // namespace
}  // namespace kelm::test
