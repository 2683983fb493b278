// SPDX-License-Identifier: MIT
// kelm.toml in the built program: listings through a print command, the
// alarm command started without a shell, and no colours with NO_COLOR.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "model/accountant/month_book.h"
#include "pty_harness.h"
#include "support/records.h"
#include "terminal/steps.h"

namespace kelm::test {
namespace {

namespace fs = std::filesystem;

bool wait_for_file(const fs::path& path, int max_ms = 3000) {
    for (int waited = 0; waited < max_ms && !fs::exists(path); waited += 20)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return fs::exists(path);
}

TEST(TerminalSettings, AListingGoesToThePrintCommandInUtf8) {
    PtyHarness t;
    t.write_file("kelm.toml", "print = \"tee 'printed listing.txt'\"\n");
    ASSERT_TRUE(t.start_at_menu()) << t.dump();
    t.send_key("kf4");
    ASSERT_TRUE(t.wait_for_text("CALCULATOR")) << t.dump();
    t.send_key("kf8");
    ASSERT_TRUE(t.answer("Print? >> ", "Y")) << t.dump();
    ASSERT_TRUE(wait_for_file(t.data_dir() / "printed listing.txt"));
    t.settle();
    const std::optional<std::vector<std::uint8_t>> printed = t.read_file("printed listing.txt");
    ASSERT_TRUE(printed);
    const std::string text(printed->begin(), printed->end());
    EXPECT_NE(text.find("*** END ***\n"), std::string::npos) << text;
    EXPECT_EQ(text.find('\r'), std::string::npos) << text;
    EXPECT_FALSE(fs::exists(t.data_dir() / "PRINTER.TXT"));
    EXPECT_NE(t.dump().find("CALCULATOR"), std::string::npos) << "the screen is not disturbed\n" << t.dump();
}

// A print command that is a script of the test's, in the data folder, whose
// body runs after it has written its process id to "pid" there.
void use_print_script(PtyHarness& t, std::string_view body) {
    t.write_file("print.sh", "#!/bin/sh\necho $$ > pid\n" + std::string(body) + "\n");
    fs::permissions(t.data_dir() / "print.sh", fs::perms::owner_all);
    t.write_file("kelm.toml", "print = \"" + (t.data_dir() / "print.sh").string() + "\"\n");
}

// From the function menu: the Calculator's tape printed; back at its prompt.
::testing::AssertionResult print_the_tape(PtyHarness& t) {
    t.send_key("kf4");
    if (!t.wait_for_text("CALCULATOR")) return ::testing::AssertionFailure() << "no Calculator\n" << t.dump();
    t.send_key("kf8");
    if (!t.answer("Print? >> ", "Y")) return ::testing::AssertionFailure() << "no question\n" << t.dump();
    return ::testing::AssertionSuccess();
}

// Whether the process of the id in the file runs: not gone, nor a zombie that
// its new parent has yet to reap.
bool running(const PtyHarness& t, const char* pid_file) {
    const auto bytes = t.read_file(pid_file);
    if (!bytes || bytes->empty()) return false;
    std::ifstream stat("/proc/" + std::string(bytes->begin(), bytes->end() - 1) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return false;
    const std::size_t close = line.rfind(')');
    return close != std::string::npos && line.compare(close + 1, 3, " Z ") != 0;
}

// It has ended, or does within a second.
bool ended(const PtyHarness& t, const char* pid_file) {
    for (int waited = 0; waited < 1000 && running(t, pid_file); waited += 20)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return !running(t, pid_file);
}

std::string printer_file(const PtyHarness& t) {
    const auto bytes = t.read_file("PRINTER.TXT");
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

// A command that fails: the legend line says so until the next key, and the
// listing is kept in PRINTER.TXT in its own bytes.
TEST(TerminalSettings, AFailedPrintCommandKeepsTheListingInPrinterTxt) {
    PtyHarness t;
    use_print_script(t, "cat > /dev/null; exit 3");
    ASSERT_TRUE(t.start_at_menu()) << t.dump();
    ASSERT_TRUE(print_the_tape(t));
    EXPECT_TRUE(t.wait_for_text("print.sh failed (exit status 3): listing kept in PRINTER.TXT")) << t.dump();
    EXPECT_NE(printer_file(t).find("*** END ***\r\n"), std::string::npos) << printer_file(t);
    t.type("7");
    EXPECT_EQ(t.text(0, 24, 8), "F1-TIME ") << t.dump();
}

// From a new start: a print command that hangs (its background child's id in
// "child") is given the tape, and the text typed in the Note Pad meanwhile
// shows, with the command still running.
void type_while_a_print_command_hangs(PtyHarness& t, std::string_view text) {
    use_print_script(t, "sleep 60 & echo $! > child; wait");
    ASSERT_TRUE(t.start_at_menu()) << t.dump();
    ASSERT_TRUE(print_the_tape(t));
    ASSERT_TRUE(back_to_menu(t));
    t.send_key("kf2");
    ASSERT_TRUE(t.wait_for_text("F5-InsLn")) << t.dump();
    t.type(text);
    ASSERT_TRUE(t.wait_for_text(text)) << t.dump();
    EXPECT_TRUE(running(t, "child")) << "the command should still be running";
}

bool notes_hold(const PtyHarness& t, std::string_view text) {
    const auto notes = t.read_file("NOTES.NP");
    return notes && std::string(notes->begin(), notes->end()).find(text) != std::string::npos;
}

// A command that hangs holds nothing up: keys are answered while it runs, and
// leaving ends it, its whole group, with the listing kept in PRINTER.TXT.
TEST(TerminalSettings, AHungPrintCommandLeavesTheKeysAnswered) {
    PtyHarness t;
    type_while_a_print_command_hangs(t, "typed while printing");
    if (HasFatalFailure()) return;
    ASSERT_TRUE(back_to_menu(t));
    t.send("\033");
    EXPECT_EQ(t.wait_exit(), 0);
    EXPECT_TRUE(ended(t, "child"));
    EXPECT_NE(printer_file(t).find("*** END ***"), std::string::npos);
    EXPECT_TRUE(notes_hold(t, "typed while printing"));
}

// A hang-up while the command hangs saves every file at once, before the
// command is seen to (so a shutdown's SIGKILL soon after loses nothing);
// then the command is ended and its listing kept.
TEST(TerminalSettings, AHangUpDuringAHungPrintCommandSavesFirst) {
    PtyHarness t;
    type_while_a_print_command_hangs(t, "kept line");
    if (HasFatalFailure()) return;
    t.signal(SIGHUP);
    ASSERT_TRUE(wait_for_file(t.data_dir() / "NOTES.NP", 1500));
    EXPECT_FALSE(t.wait_exit(0)) << "the organiser had already ended";
    EXPECT_TRUE(running(t, "child")) << "the command was ended before the saves";
    EXPECT_EQ(t.wait_exit(), 0);
    for (const char* file : {"CALC.MRT", "ROLODISK.MRT", "PERPETS.MRT"}) EXPECT_TRUE(t.read_file(file)) << file;
    EXPECT_TRUE(notes_hold(t, "kept line"));
    EXPECT_TRUE(ended(t, "child"));
    EXPECT_NE(printer_file(t).find("*** END ***"), std::string::npos);
}

// touch makes a file of each argument it is given: the time and the
// description arrive as two of their own, and the shell syntax in the
// description runs nothing.
TEST(TerminalSettings, TheAlarmCommandGetsTheTimeAndDescriptionWithoutAShell) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    if (local.tm_hour * 60 + local.tm_min > 23 * 60 + 50) GTEST_SKIP() << "too near midnight for an alarm today";
    const int minutes = local.tm_hour * 60 + local.tm_min + 5;
    const int time = minutes / 60 * 100 + minutes % 60;
    const std::string description = "$(touch x); rm -rf ~";
    PtyHarness t;
    t.write_file("kelm.toml", "alarm_command = \"touch\"\n");
    const calendar::PackedDate today = calendar::pack_date(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    const std::vector<std::uint8_t> month = file_image({item(today, time, description)});
    // "DEC26   MON", the name field, is DEC26.MON in the folder.
    const std::string field = accountant::MonthBook::file_name(local.tm_year + 1900, local.tm_mon + 1);
    t.write_file(field.substr(0, 5) + ".MON",
                 std::string_view(reinterpret_cast<const char*>(month.data()), month.size()));
    ASSERT_TRUE(t.start_at_menu("")) << t.dump();
    ASSERT_TRUE(t.wait_for_text("*** ALARM ***")) << t.dump();
    EXPECT_TRUE(wait_for_file(t.data_dir() / description)) << [&] {
        std::string names;
        for (const auto& e : fs::directory_iterator(t.data_dir())) names += e.path().filename().string() + "|";
        return names;
    }();
    const std::string shown = calendar::format_time(time);
    EXPECT_TRUE(fs::exists(t.data_dir() / shown.substr(shown.find_first_not_of(' '), shown.find_last_not_of(' ') -
                                                                                          shown.find_first_not_of(' ') + 1)));
    EXPECT_FALSE(fs::exists(t.data_dir() / "x"));
    t.send("\r");
    EXPECT_TRUE(t.wait_for_text("Select Function 1 thru 4 >> ")) << t.dump();
}

// The problems of kelm.toml are shown whole at the first prompt on a terminal
// of 40 and of 80 columns, at either CONFIG.MRT width, and nothing is written
// behind the screen, where it would be seen only after the organiser ends.
TEST(TerminalSettings, ProblemsAreShownWholeAtTheFirstPromptAndNowhereElse) {
    const std::string problems[] = {
        "kelm.toml line 1: dates: \"iso\" is not \"mdy\", \"dmy\" or \"ymd\"; the built-in value \"mdy\" is used",
        "kelm.toml line 2: day_marks: a string, not true or false; the built-in value false is used",
    };
    for (const int columns : {40, 80}) {
        SCOPED_TRACE(columns);
        PtyHarness::Options options;
        options.cols = columns;
        options.config = readable_config(columns);
        PtyHarness t(options);
        t.write_file("kelm.toml", "dates = \"iso\"\nday_marks = \"yes\"\n");
        ASSERT_TRUE(t.start() && t.wait_for_text("Press RETURN.")) << t.dump();
        t.wait_quiet();
        // Three rows each at the foot of the 40-column start-up screen, which scrolled up for them.
        std::string shown;
        for (int row = 18; row < 24; ++row) {
            std::string line = t.text(0, row, 40);
            shown += (row > 18 ? " " : "") + line.erase(line.find_last_not_of(' ') + 1);
        }
        EXPECT_EQ(shown, problems[0] + " " + problems[1]) << t.dump();
        EXPECT_EQ(t.text(13, 24, 13), "Press RETURN.") << t.dump();
        t.send("\r");
        ASSERT_TRUE(t.answer("MM/DD/YY >> ", "3/15/85\r")) << t.dump();
        ASSERT_TRUE(t.answer("Press I for introduction", "\r")) << t.dump();
        ASSERT_TRUE(t.answer("Select Function 1 thru 4 >> ", "\033")) << t.dump();
        ASSERT_EQ(t.wait_exit(), 0) << t.dump();
        EXPECT_EQ(t.dump().find("kelm.toml"), std::string::npos) << t.dump();
    }
}

// NO_COLOR turns colours off only with a value: set but empty, it counts as unset.
TEST(TerminalSettings, NoColourDrawsInReverseVideo) {
    struct Case {
        const char* how;
        std::vector<std::string> env;
        const char* toml;
        bool coloured;
    };
    for (const Case& c : {
             Case{"NO_COLOR=1", {"NO_COLOR=1"}, nullptr, false},
             Case{"colour = never", {}, "colour = \"never\"\n", false},
             Case{"an empty NO_COLOR", {"NO_COLOR="}, nullptr, true},
         }) {
        PtyHarness::Options options;
        options.env = c.env;
        PtyHarness t(options);
        if (c.toml) t.write_file("kelm.toml", c.toml);
        ASSERT_TRUE(t.start_at_menu()) << c.how << "\n" << t.dump();
        const TermCell frame = t.cell(39, 5);
        EXPECT_EQ(frame.fg != -1 || frame.bg != -1, c.coloured) << c.how;
        EXPECT_EQ(t.cell(0, 24).reverse, !c.coloured) << c.how << ": the legend line's background";
    }
}

}  // namespace
}  // namespace kelm::test
