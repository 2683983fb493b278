// SPDX-License-Identifier: MIT
// Ways out of the organiser in a real terminal: the terminal is left as it was
// found, signals save the data files, a second organiser in the same folder
// refuses to run, and waiting for a key costs nothing.
#include <signal.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <ostream>
#include <string>
#include <string_view>
#include <thread>

#include "terminal/pty_harness.h"
#include "terminal/steps.h"

namespace kelm::test {
namespace {

struct WayOut {
    const char* name;
    const char* term;
    const char* bytes;  // sent at the function menu; empty: the signal
    int sig;
    int status;
};

// The bytes sent, control characters by name: "ESC", "Ctrl-C".
std::string readable_bytes(std::string_view bytes) {
    std::string text;
    for (char ch : bytes) {
        if (!text.empty()) text += ' ';
        if (ch == '\033') text += "ESC";
        else if (static_cast<unsigned char>(ch) < 0x20) text += std::string("Ctrl-") + static_cast<char>(ch + '@');
        else text += ch;
    }
    return text;
}

void PrintTo(const WayOut& w, std::ostream* out) {
    *out << w.name << " on " << w.term << ": " << (*w.bytes ? readable_bytes(w.bytes) : strsignal(w.sig))
         << ", exit " << w.status;
}

class LeavingTheTerminal : public ::testing::TestWithParam<WayOut> {};

// After the program ends the emulator is back on its normal screen with the
// cursor shown, keypad mode off and the default colours and attributes.
TEST_P(LeavingTheTerminal, LeavesItClean) {
    const WayOut& w = GetParam();
    PtyHarness::Options o;
    o.term = w.term;
    PtyHarness t(o);
    ASSERT_TRUE(t.start_at_menu()) << t.dump();
    if (*w.bytes) t.send(w.bytes);
    else t.signal(w.sig);
    ASSERT_EQ(t.wait_exit(), w.status) << t.dump();
    EXPECT_FALSE(t.alt_screen());
    EXPECT_TRUE(t.cursor_visible());
    const std::string smkx = terminfo_string(w.term, "smkx");
    const std::string rmkx = terminfo_string(w.term, "rmkx");
    if (!smkx.empty()) {
        ASSERT_NE(t.output().rfind(rmkx), std::string::npos);
        EXPECT_GT(t.output().rfind(rmkx), t.output().rfind(smkx));
    }
    const TermCell pen = t.probe_pen();
    EXPECT_EQ(pen.fg, -1);
    EXPECT_EQ(pen.bg, -1);
    EXPECT_FALSE(pen.bold || pen.reverse || pen.blink);
    // The normal screen is as it was before the program started, empty; a
    // terminal without an alternate screen is cleared.
    EXPECT_EQ(t.dump().find("Select Function"), std::string::npos) << t.dump();
}

INSTANTIATE_TEST_SUITE_P(WaysOut, LeavingTheTerminal,
                         ::testing::Values(WayOut{"EscXterm", "xterm-256color", "\033", 0, 0},
                                           WayOut{"EscScreen", "screen-256color", "\033", 0, 0},
                                           WayOut{"EscLinux", "linux", "\033", 0, 0},
                                           WayOut{"EscVt220", "vt220", "\033", 0, 0},
                                           WayOut{"EscTmux", "tmux-256color", "\033", 0, 0},
                                           WayOut{"EscRxvt", "rxvt-unicode-256color", "\033", 0, 0},
                                           WayOut{"CtrlC", "xterm-256color", "\003", 0, 0},
                                           WayOut{"CtrlCLinux", "linux", "\003", 0, 0},
                                           // The signals that stop the organiser save and end normally;
                                           // the others end it by the signal, unsaved.
                                           WayOut{"Terminate", "xterm-256color", "", SIGTERM, 0},
                                           WayOut{"Interrupt", "xterm-256color", "", SIGINT, 0},
                                           WayOut{"Quit", "screen-256color", "", SIGQUIT, 0},
                                           WayOut{"User1", "xterm-256color", "", SIGUSR1, 128 + SIGUSR1},
                                           WayOut{"User2", "linux", "", SIGUSR2, 128 + SIGUSR2},
                                           WayOut{"Alarm", "xterm-256color", "", SIGALRM, 128 + SIGALRM},
                                           WayOut{"CpuLimit", "screen-256color", "", SIGXCPU, 128 + SIGXCPU},
                                           WayOut{"Profiling", "xterm-256color", "", SIGVTALRM, 128 + SIGVTALRM}),
                         [](const auto& info) { return std::string(info.param.name); });

// A file-size limit met during the exit sequence: every file that fits is
// saved, the message names the others with the limit (not a full disk), L
// leaves them as they were, and the terminal is clean.
TEST(TerminalFileSizeLimit, LeavingKeepsTheUnsavedFilesAndTheTerminalAsTheyWere) {
    PtyHarness::Options o;
    o.file_size_limit = 20;  // PERPETS.MRT, written first, needs 43 bytes
    PtyHarness t(o);
    t.write_file("PERPETS.MRT", std::string(43, '\0'));
    t.write_file("CALC.MRT", std::string("old\0\x1A", 5));
    ASSERT_TRUE(t.start_at_menu()) << t.dump();
    t.send("\033");
    ASSERT_TRUE(t.wait_for_text("ERROR - Files not saved:")) << t.dump();
    t.wait_quiet();
    EXPECT_TRUE(t.wait_for_text("Not saved: PERPETS.MRT (file-size")) << t.dump();
    EXPECT_TRUE(t.wait_for_text("MAR85.MON (file-size limit)")) << t.dump();
    t.send("l");
    const std::optional<int> status = t.wait_exit();
    ASSERT_TRUE(status);
    EXPECT_NE(*status, 0);
    EXPECT_EQ(t.read_file("PERPETS.MRT")->size(), 43u);
    EXPECT_FALSE(t.read_file("MAR85.MON")) << "43 bytes do not fit either";
    EXPECT_EQ(t.read_file("CALC.MRT")->size(), 6u) << "small enough, so saved with its last byte";
    for (const char* small : {"NOTES.NP", "ROLODISK.MRT"}) EXPECT_TRUE(t.read_file(small)) << small;
    EXPECT_FALSE(t.alt_screen());
    const TermCell pen = t.probe_pen();
    EXPECT_EQ(pen.fg, -1);
    EXPECT_EQ(pen.bg, -1);
}

// A file-size limit that lets nothing be written: all five files fail at exit,
// and the notice names every one with its reason, at 80 columns inside the
// window's frame and at 40 within the screen; L leaves without a file written.
TEST(TerminalFileSizeLimit, TheNoticeNamesEveryFileNotSaved) {
    for (const int columns : {80, 40}) {
        SCOPED_TRACE(columns);
        PtyHarness::Options o;
        o.cols = columns;
        o.config = readable_config(columns);
        o.file_size_limit = 1;
        PtyHarness t(o);
        ASSERT_TRUE(t.start_at_menu()) << t.dump();
        t.send("\033");
        ASSERT_TRUE(t.wait_for_text("R-Retry  L-Leave anyway >> ")) << t.dump();
        t.wait_quiet();
        int heading = 0;
        while (heading < 22 && t.text(0, heading, 24) != "ERROR - Files not saved:") ++heading;
        ASSERT_LT(heading, 22) << t.dump();
        EXPECT_EQ(t.text(0, 22, 27), "R-Retry  L-Leave anyway >> ");
        // The list's rows as one text, a blank where a row ends.
        std::string list;
        for (int row = heading + 1; row < 22; ++row) {
            std::string line = t.text(0, row, columns == 80 ? 39 : 40);
            line.erase(line.find_last_not_of(' ') + 1);
            list += (list.empty() ? "" : " ") + line;
            if (columns == 80) {
                EXPECT_EQ(t.text(39, row, 1), "║") << "row " << row << "\n" << t.dump();
            }
        }
        const char* const files[] = {"PERPETS.MRT", "MAR85.MON", "NOTES.NP", "ROLODISK.MRT", "CALC.MRT"};
        for (const char* file : files)
            EXPECT_NE(list.find(std::string(file) + " (file-size limit)"), std::string::npos) << file << " in " << list;
        t.send("l");
        const std::optional<int> status = t.wait_exit();
        ASSERT_TRUE(status);
        EXPECT_NE(*status, 0);
        for (const char* file : files) EXPECT_FALSE(t.read_file(file)) << file;
    }
}

// The files an untouched organiser writes at exit, by size.
const std::map<std::string, std::size_t> kEmptyDataFiles = {
    {"CALC.MRT", 2}, {"NOTES.NP", 3}, {"ROLODISK.MRT", 3}, {"PERPETS.MRT", 43}, {"MAR85.MON", 43},
};

void expect_empty_data_files(const PtyHarness& t) {
    for (const auto& [name, size] : kEmptyDataFiles) {
        const auto bytes = t.read_file(name);
        ASSERT_TRUE(bytes) << name;
        EXPECT_EQ(bytes->size(), size) << name;
    }
}

TEST(TerminalSignals, StopSignalsSaveTheDataFilesAndEndNormally) {
    for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) {
        SCOPED_TRACE(sig);
        PtyHarness t;
        ASSERT_TRUE(t.start_at_menu()) << t.dump();
        EXPECT_FALSE(t.read_file("CALC.MRT"));
        t.signal(sig);
        EXPECT_EQ(t.wait_exit(), 0) << t.dump();
        expect_empty_data_files(t);
    }
}

// A stop signal that comes with Esc at the function menu, so during the exit
// save or just before it: the save finishes whole, nothing half-written is
// left in the folder, and the program ends normally.
TEST(TerminalSignals, AStopSignalDuringTheExitSaveLetsItFinish) {
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        SCOPED_TRACE(sig);
        PtyHarness t;
        ASSERT_TRUE(t.start_at_menu()) << t.dump();
        t.send("\033");
        t.signal(sig);
        EXPECT_EQ(t.wait_exit(), 0) << t.dump();
        expect_empty_data_files(t);
        for (const auto& entry : std::filesystem::directory_iterator(t.data_dir()))
            EXPECT_NE(entry.path().extension(), ".new") << entry.path();
    }
}

TEST(TerminalSignals, ClosingTheTerminalSavesTheDataFiles) {
    PtyHarness t;
    ASSERT_TRUE(t.start_at_menu()) << t.dump();
    t.hang_up();
    EXPECT_EQ(t.wait_exit(), 0);
    expect_empty_data_files(t);
}

// A hang-up in a screen that holds data out of its store keeps that data: the
// Note Pad's line being typed, the day list's items, a card taken out for change.
struct HeldData {
    const char* name;
    void (*reach)(PtyHarness&);
    const char* file;
    const char* kept;
};

void PrintTo(const HeldData& h, std::ostream* out) {
    *out << h.name << ": " << h.file << " keeps \"" << h.kept << '"';
}

const HeldData kHeldData[] = {
    {"NotePadLine",
     [](PtyHarness& t) {
         t.press("kf2");
         t.type("kept line");
         ASSERT_TRUE(t.wait_for_text("kept line")) << t.dump();
     },
     "NOTES.NP", "kept line"},
    {"DayList",
     [](PtyHarness& t) { ASSERT_TRUE(add_day_item(t, "", 'o', 'b', "Pay the rent")); },
     "MAR85.MON", "Pay the rent"},
    {"CardInChange",
     [](PtyHarness& t) {
         ASSERT_TRUE(add_card(t, "Smith, John"));
         t.send_key("kf6");
         ASSERT_TRUE(t.wait_for_text("Press ESC to store name.")) << t.dump();
         t.wait_quiet();
     },
     "ROLODISK.MRT", "Smith, John"},
};

class HangupKeeps : public ::testing::TestWithParam<HeldData> {};

TEST_P(HangupKeeps, WhatTheScreenHolds) {
    const HeldData& h = GetParam();
    PtyHarness t;
    ASSERT_TRUE(t.start_at_menu()) << t.dump();
    h.reach(t);
    if (HasFatalFailure()) return;
    t.signal(SIGHUP);
    EXPECT_EQ(t.wait_exit(), 0);
    const auto bytes = t.read_file(h.file);
    ASSERT_TRUE(bytes) << h.file;
    EXPECT_NE(std::string(bytes->begin(), bytes->end()).find(h.kept), std::string::npos) << h.file;
}

INSTANTIATE_TEST_SUITE_P(Screens, HangupKeeps, ::testing::ValuesIn(kHeldData),
                         [](const auto& info) { return std::string(info.param.name); });

// Stopped and continued (the shell may have drawn over the screen meanwhile):
// the whole screen is drawn again.
TEST(TerminalSignals, ContinuingRedrawsTheScreen) {
    PtyHarness t;
    ASSERT_TRUE(t.start_at_menu()) << t.dump();
    t.signal(SIGSTOP);
    t.scribble("\033[H\033[2J$ ");
    ASSERT_EQ(t.dump().find("Select Function"), std::string::npos);
    t.signal(SIGCONT);
    ASSERT_TRUE(t.wait_for_text("Select Function 1 thru 4 >> ")) << t.dump();
    t.wait_quiet();
    EXPECT_EQ(t.text(39, 15, 1), "╠") << t.dump();
    EXPECT_EQ(t.text(0, 24, 7), "F1-TIME");
    t.send("\033");
    EXPECT_EQ(t.wait_exit(), 0);
}

// The organiser a shell started: the shell's only child.
pid_t child_of(pid_t shell) {
    std::ifstream children("/proc/" + std::to_string(shell) + "/task/" + std::to_string(shell) + "/children");
    pid_t pid = -1;
    children >> pid;
    return pid;
}

// Ctrl-Z, or a stop signal from outside, stops the organiser with the
// terminal put back for the shell; fg brings back the screen exactly as it was.
class TerminalSuspend : public ::testing::TestWithParam<bool> {};

TEST_P(TerminalSuspend, StopsAndFgRedrawsTheScreen) {
    const bool by_signal = GetParam();
    PtyHarness::Options o;
    o.from_shell = true;
    PtyHarness t(o);
    ASSERT_TRUE(t.start_at_menu()) << t.dump();
    t.press("kf3");
    ASSERT_TRUE(t.wait_for_text("Rolodisk Function >> ")) << t.dump();
    keep_clear_of_the_minute_turn(5);
    t.wait_quiet();
    const std::string screen = t.dump();
    const TermCell legend = t.cell(20, 24);
    if (by_signal)
        ::kill(child_of(t.pid()), SIGTSTP);
    else
        t.send("\032");
    ASSERT_TRUE(t.wait_for_text("Stopped")) << t.dump();
    t.wait_quiet();
    EXPECT_FALSE(t.alt_screen());
    EXPECT_TRUE(t.cursor_visible());
    const TermCell pen = t.probe_pen();
    EXPECT_EQ(pen.fg, -1);
    EXPECT_EQ(pen.bg, -1);
    t.send("fg\r");
    ASSERT_TRUE(t.wait_for_text("Rolodisk Function >> ")) << t.dump();
    t.wait_quiet();
    EXPECT_TRUE(t.alt_screen());
    EXPECT_EQ(t.dump(), screen);
    EXPECT_EQ(t.cell(20, 24).fg, legend.fg);
    EXPECT_EQ(t.cell(20, 24).bg, legend.bg);
    t.send("\033");
    ASSERT_TRUE(t.wait_for_text("Select Function 1 thru 4 >> ")) << t.dump();
    t.wait_quiet();
    t.send("\033");
    // Only once Kelm has left the screen does the shell get the next line:
    // typed sooner, it would reach Kelm's Esc wait as a key of its own.
    for (int tries = 0; tries < 50 && t.alt_screen(); ++tries) t.wait_quiet(60, 200);
    ASSERT_FALSE(t.alt_screen()) << t.dump();
    t.send("exit\r");
    EXPECT_EQ(t.wait_exit(), 0);
    EXPECT_TRUE(t.read_file("CALC.MRT")) << "saved at the end as always";
}

INSTANTIATE_TEST_SUITE_P(Ways, TerminalSuspend, ::testing::Values(false, true),
                         [](const auto& info) { return std::string(info.param ? "StopSignal" : "CtrlZ"); });

struct FileStamp {
    std::uintmax_t size;
    std::filesystem::file_time_type time;
    bool operator==(const FileStamp&) const = default;
};

std::map<std::string, FileStamp> folder_listing(const std::filesystem::path& dir) {
    std::map<std::string, FileStamp> out;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        out[entry.path().filename().string()] = {entry.file_size(), entry.last_write_time()};
    return out;
}

TEST(TerminalDataFolder, SecondOrganiserInTheSameFolderSaysSoAndTouchesNothing) {
    PtyHarness first;
    // A file of an earlier run, which the second organiser must leave alone.
    first.write_file("NOTES.NP", std::string("note\0\0", 6));
    ASSERT_TRUE(first.start_at_menu()) << first.dump();
    const auto before = folder_listing(first.data_dir());

    PtyHarness::Options o;
    o.data_dir = first.data_dir();
    o.config.reset();
    PtyHarness second(o);
    ASSERT_TRUE(second.start());
    const std::optional<int> status = second.wait_exit();
    ASSERT_TRUE(status);
    EXPECT_NE(*status, 0);
    EXPECT_NE(second.dump().find("already running"), std::string::npos) << second.dump();
    EXPECT_EQ(folder_listing(first.data_dir()), before);

    // The first one goes on undisturbed.
    first.press("kf3");
    first.send("\033");
    ASSERT_TRUE(first.wait_for_text("Select Function 1 thru 4 >> ")) << first.dump();
    first.wait_quiet();
    first.send("\033");
    EXPECT_EQ(first.wait_exit(), 0);
    EXPECT_TRUE(first.read_file("CALC.MRT"));
}

// A lock that cannot be taken refuses the organiser as a held one does: a
// folder in the lock file's place, or a link there that could lead elsewhere.
TEST(TerminalDataFolder, ALockThatCannotBeTakenRefusesAndTouchesNothing) {
    for (const bool folder : {true, false}) {
        PtyHarness t;
        t.write_file("NOTES.NP", std::string("note\0\0", 6));
        const std::filesystem::path lock = t.data_dir() / ".kelm.lock";
        if (folder) std::filesystem::create_directory(lock);
        else std::filesystem::create_symlink(t.data_dir() / "elsewhere", lock);
        std::set<std::string> before;
        for (const auto& entry : std::filesystem::directory_iterator(t.data_dir()))
            before.insert(entry.path().filename().string());
        ASSERT_TRUE(t.start());
        const std::optional<int> status = t.wait_exit();
        ASSERT_TRUE(status);
        EXPECT_NE(*status, 0);
        EXPECT_NE(t.dump().find(".kelm.lock"), std::string::npos) << t.dump();
        EXPECT_NE(t.dump().find("left alone"), std::string::npos) << t.dump();
        std::set<std::string> after;
        for (const auto& entry : std::filesystem::directory_iterator(t.data_dir()))
            after.insert(entry.path().filename().string());
        EXPECT_EQ(after, before) << (folder ? "folder" : "link");
        EXPECT_EQ(t.read_file("NOTES.NP")->size(), 6u);
    }
}

// A data file that exists but cannot be read (here a named pipe) is named at
// start-up; the program ends without writing a file and leaves the terminal clean.
TEST(TerminalDataFolder, AnUnreadableFileEndsTheStartAndNothingIsWritten) {
    PtyHarness t;
    ASSERT_EQ(::mkfifo((t.data_dir() / "CALC.MRT").c_str(), 0600), 0);
    ASSERT_TRUE(t.start());
    ASSERT_TRUE(t.wait_for_text("Cannot read CALC.MRT")) << t.dump();
    EXPECT_TRUE(t.wait_for_text("(not a plain file).")) << t.dump();
    t.wait_quiet();
    t.send("\r");
    const std::optional<int> status = t.wait_exit();
    ASSERT_TRUE(status);
    EXPECT_NE(*status, 0);
    for (const char* name : {"MAR85.MON", "NOTES.NP", "ROLODISK.MRT", "PERPETS.MRT"}) EXPECT_FALSE(t.read_file(name)) << name;
    EXPECT_TRUE(std::filesystem::is_fifo(t.data_dir() / "CALC.MRT"));
    EXPECT_FALSE(t.alt_screen());
}

// Two seconds of waiting at the function menu: no CPU used and, at 40 columns
// where there is no clock, nothing written to the terminal.
TEST(TerminalIdle, WaitingForAKeyCostsNothing) {
    for (int columns : {40, 80}) {
        SCOPED_TRACE(columns);
        PtyHarness::Options o;
        o.cols = columns;
        o.config = readable_config(columns);
        PtyHarness t(o);
        ASSERT_TRUE(t.start_at_menu()) << t.dump();
        const std::uint64_t cpu_before = cpu_time_ns(t.pid());
        const std::size_t output_before = t.output().size();
        const auto start = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() - start < std::chrono::seconds(2)) t.wait_quiet(100, 2500);
        const std::uint64_t cpu = cpu_time_ns(t.pid()) - cpu_before;
        EXPECT_LT(cpu, 5'000'000u) << "nanoseconds of CPU while idle";
        const std::size_t written = t.output().size() - output_before;
        // At 80 columns the clock may turn over once: a few dozen bytes at most.
        EXPECT_LE(written, columns == 40 ? 0u : 64u);
    }
}

}  // namespace
}  // namespace kelm::test
