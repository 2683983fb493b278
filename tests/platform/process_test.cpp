// SPDX-License-Identifier: MIT
// Commands run without a shell: the words arrive as they are, the input
// reaches the command without the caller waiting on it, failures are told,
// a command over its time is ended with its group, and nothing is left as a
// zombie.
#include "platform/process.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/printer.h"
#include "support/temp_folder.h"

namespace kelm::platform {
namespace {

namespace fs = std::filesystem;

const std::string kShellSyntax = "$(touch x); rm -rf ~";

// Waits on the command as the key wait does, until it is over; the milliseconds that took.
long wait_out(RunningCommand& c) {
    const auto start = std::chrono::steady_clock::now();
    while (!c.advance()) {
        std::vector<pollfd> fds;
        c.add_poll_fds(fds);
        ::poll(fds.data(), fds.size(), c.wait_ms());
    }
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}

std::string said(const std::optional<Failure>& failure) { return failure ? failure->reason : "done"; }

TEST(Process, TheInputReachesTheCommandAndShellSyntaxIsOnlyText) {
    test::TempFolder folder;
    const fs::path out = folder.path() / kShellSyntax;
    RunningCommand tee({"tee", out.string()}, "listing\f", 5000);
    wait_out(tee);
    EXPECT_EQ(said(tee.failure()), "done");
    const std::vector<std::uint8_t> got = folder.read_file(kShellSyntax);
    EXPECT_EQ(std::string(got.begin(), got.end()), "listing\f");
    EXPECT_FALSE(fs::exists(fs::current_path() / "x"));
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1);
}

TEST(Process, FailuresSayWhy) {
    struct Case { std::vector<std::string> words; std::string answer; };
    for (const Case& c : {
             Case{{"false"}, "exit status 1"},
             Case{{"kelm-no-such-command"}, "not found"},
             Case{{"sh", "-c", "kill -9 $$"}, "ended by signal 9"},
             // A command that reads nothing still ends the run; the writer sees no SIGPIPE.
             Case{{"true"}, "done"},
         }) {
        RunningCommand command(c.words, std::string(1 << 20, 'x'), 5000);
        wait_out(command);
        EXPECT_EQ(said(command.failure()), c.answer) << c.words[0];
    }
}

// Input far larger than a socket holds, to a reader that starts late: the
// start returns at once, and the input is fed whole as the reader takes it.
TEST(Process, ALargeInputIsFedWithoutWaitingOnTheReader) {
    test::TempFolder folder;
    const fs::path count = folder.path() / "count";
    const auto start = std::chrono::steady_clock::now();
    RunningCommand slow({"sh", "-c", "sleep 0.3; wc -c > \"$0\"", count.string()}, std::string(3 << 20, 'x'), 10000);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
    EXPECT_FALSE(slow.advance());
    wait_out(slow);
    EXPECT_EQ(said(slow.failure()), "done");
    const std::vector<std::uint8_t> got = folder.read_file("count");
    EXPECT_EQ(std::stol(std::string(got.begin(), got.end())), 3 << 20);
}

// A command over its time is ended with its whole group, a child it started
// in the background too; finish ends one before its time.
TEST(Process, ACommandThatHangsIsEndedWithItsGroup) {
    test::TempFolder folder;
    const fs::path child = folder.path() / "child";
    RunningCommand hung({"sh", "-c", "sleep 60 & echo $! > \"$0\"; sleep 60", child.string()}, "listing", 400);
    const long took = wait_out(hung);
    ASSERT_TRUE(hung.failure());
    EXPECT_EQ(*hung.failure(), (Failure{ETIMEDOUT, "timed out"}));
    EXPECT_GE(took, 350);
    EXPECT_LT(took, 5000);
    const std::vector<std::uint8_t> got = folder.read_file("child");
    ASSERT_FALSE(got.empty());
    const pid_t sleeper = std::stoi(std::string(got.begin(), got.end()));
    // Ended: gone, or a zombie its new parent has yet to reap.
    auto ended = [sleeper] {
        std::ifstream stat("/proc/" + std::to_string(sleeper) + "/stat");
        std::string line;
        if (!std::getline(stat, line)) return true;
        const std::size_t close = line.rfind(')');
        return close != std::string::npos && line.compare(close + 1, 3, " Z ") == 0;
    };
    bool gone = false;
    for (int i = 0; i < 100 && !gone; ++i) {
        gone = ended();
        if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(gone) << "the background child lives on";

    RunningCommand waited({"sleep", "60"}, "", 30000);
    const auto start = std::chrono::steady_clock::now();
    waited.finish(200);
    EXPECT_TRUE(waited.over());
    EXPECT_TRUE(waited.failure());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
}

// Input and output far larger than any pipe holds pass whole, at once, with
// the exit status; a reader that stops early or a missing command is told.
TEST(Process, ACollectedCommandGetsItsInputAndGivesItsOutput) {
    std::string big(3 << 20, 'x');
    for (std::size_t i = 0; i < big.size(); i += 997) big[i] = static_cast<char>('a' + i % 26);
    const Expected<Collected> echoed = run_collecting({"cat"}, big);
    ASSERT_TRUE(echoed) << echoed.failure().reason;
    EXPECT_EQ(echoed->status, 0);
    EXPECT_TRUE(echoed->out == big) << echoed->out.size() << " bytes of " << big.size();

    const Expected<Collected> early = run_collecting({"sh", "-c", "head -c 5; exit 3"}, big);
    ASSERT_TRUE(early) << early.failure().reason;
    EXPECT_EQ(early->out, big.substr(0, 5));
    EXPECT_EQ(early->status, 3);
    const Expected<Collected> missing = run_collecting({"kelm-no-such-command"}, "");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.failure().error, ENOENT);
    EXPECT_EQ(missing.failure().reason, "kelm-no-such-command: No such file or directory");
}

TEST(Process, ADetachedCommandRunsWithItsWordsAndLeavesNoZombie) {
    test::TempFolder folder;
    const fs::path made = folder.path() / kShellSyntax;
    ASSERT_EQ(said(start_detached({"touch", made.string()})), "done");
    for (int i = 0; i < 200 && !fs::exists(made); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(fs::exists(made));
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1);
    int status = 0;
    EXPECT_EQ(::waitpid(-1, &status, WNOHANG), -1) << "a child of ours is left to reap";
    EXPECT_EQ(said(start_detached({"kelm-no-such-command"})), "done")
        << "the start itself succeeds; the failure stays quiet";
}

TEST(Printer, ListingsBecomeUtf8WithLineFeeds) {
    EXPECT_EQ(text_as_utf8("Caf\x82\r\r\n\r\n\xC9\xCD\f"), "Café\n\n╔═\f");
}

}  // namespace
}  // namespace kelm::platform
