// SPDX-License-Identifier: MIT
// kelm remind as a timer and a service run it: no terminal, a moved clock
// (KELM_NOW), and an alarm command that records how it was called.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <thread>

#include "cli/run_kelm.h"
#include "support/records.h"
#include "support/temp_folder.h"

namespace kelm::test {
namespace {

constexpr calendar::PackedDate dec(int day) { return calendar::pack_date(2026, 12, day); }

// A data folder with a 2:30 p.m. item on 22 December 2026 and an alarm
// command that appends its two arguments to `calls`.
class RemindFolder : public ::testing::Test {
protected:
    RemindFolder() {
        folder.write_file("DEC26.MON", file_image({item(dec(22), 1430, "Dentist"), item(dec(22), 1500, "Call Al")}));
        folder.write_file("record.sh", "#!/bin/sh\nprintf '%s|%s\\n' \"$1\" \"$2\" >> \"$(dirname \"$0\")/calls\"\n");
        std::filesystem::permissions(folder.path() / "record.sh", std::filesystem::perms::owner_all);
    }
    void use_command(bool on) {
        folder.write_file("kelm.toml", on ? "alarm_command = \"" + (folder.path() / "record.sh").string() + "\"\n" : "");
    }
    KelmRun due(const char* now) { return run_kelm("-D . remind --due", folder.path(), std::string("TZ=UTC KELM_NOW=") + now); }
    std::string calls() { return contents_of(folder.path() / "calls"); }

    TempFolder folder;
};

TEST_F(RemindFolder, DueGivesEachWarningOnceAndSumsUpTheMissed) {
    use_command(false);
    struct Step { const char* now; const char* out; };
    for (const Step& step : {Step{"2026-12-22T14:00:00", ""},
                             Step{"2026-12-22T14:20:00", "Tue 12/22/26 2:30P Dentist\n"},
                             Step{"2026-12-22T14:20:00", ""},
                             Step{"2026-12-22T16:00:00", "Missed: 3:00P Call Al\n"},
                             Step{"2026-12-22T16:01:00", ""}}) {
        const KelmRun run = due(step.now);
        EXPECT_EQ(run.status, 0) << step.now << run.err;
        EXPECT_EQ(run.out, step.out) << step.now;
    }
}

TEST_F(RemindFolder, DueGivesTheWarningToTheAlarmCommandAndTellsOfItsFailure) {
    use_command(true);
    EXPECT_EQ(due("2026-12-22T14:21:00").status, 0);
    EXPECT_EQ(calls(), "2:30P|Dentist\n");
    folder.write_file("kelm.toml", "alarm_command = \"/nonexistent/notify\"\n");
    const KelmRun failed = due("2026-12-22T14:51:00");
    EXPECT_EQ(failed.status, 1);
    EXPECT_NE(failed.err.find("the alarm command failed"), std::string::npos) << failed.err;
}

// The daemon, started with the clock two seconds before the warning, gives
// it once when the wall clock reaches it; a second daemon and a --due run at
// the same moment add nothing; an item added meanwhile whose warning is due
// is given as soon as the file changes.
TEST_F(RemindFolder, TheDaemonWakesByTheClockAndGivesTheWarningOnce) {
    use_command(true);
    const std::string log = (folder.path() / "daemon.log").string();
    const pid_t daemon = ::fork();
    ASSERT_GE(daemon, 0);
    if (daemon == 0) {
        const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int none = ::open("/dev/null", O_RDONLY);
        ::dup2(none, 0), ::dup2(out, 1), ::dup2(out, 2);
        ::execl("/usr/bin/env", "env", "TZ=UTC", "KELM_NOW=2026-12-22T14:19:58", KELM_PROGRAM, "-D",
                folder.path().c_str(), "remind", "--daemon", nullptr);
        ::_exit(127);
    }
    const auto wait_for_calls = [&](long lines) {
        const auto start = std::chrono::steady_clock::now();
        for (;;) {
            const std::string text = calls();
            if (std::count(text.begin(), text.end(), '\n') >= lines ||
                std::chrono::steady_clock::now() - start > std::chrono::seconds(10))
                return std::chrono::steady_clock::now() - start;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    };
    EXPECT_GE(wait_for_calls(1), std::chrono::milliseconds(1000)) << "not before its time";

    const KelmRun second = run_kelm("-D . remind --daemon", folder.path(), "KELM_NOW=2026-12-22T14:20:00");
    EXPECT_EQ(second.status, 3) << second.err;
    EXPECT_EQ(due("2026-12-22T14:20:30").status, 0);
    EXPECT_EQ(run_kelm("-D . add 12/22/26 2:30pm Second", folder.path(), "KELM_NOW=2026-12-22T14:20:30").status, 0);
    EXPECT_LT(wait_for_calls(2), std::chrono::seconds(5)) << "the change wakes it";
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    ::kill(daemon, SIGTERM);
    int status = -1;
    ::waitpid(daemon, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << contents_of(log);
    EXPECT_EQ(calls(), "2:30P|Dentist\n2:30P|Second\n") << contents_of(log);
}

}  // namespace
}  // namespace kelm::test
