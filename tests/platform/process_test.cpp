// Commands run without a shell: the words arrive as they are, the input
// reaches the command, failures are told, and nothing is left as a zombie.
#include "platform/process.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/printer.h"
#include "support/temp_folder.h"

namespace kelm::platform {
namespace {

namespace fs = std::filesystem;

const std::string kShellSyntax = "$(touch x); rm -rf ~";

std::string said(const std::optional<Failure>& failure) { return failure ? failure->reason : "done"; }

TEST(Process, TheInputReachesTheCommandAndShellSyntaxIsOnlyText) {
    test::TempFolder folder;
    const fs::path out = folder.path() / kShellSyntax;
    EXPECT_EQ(said(run_with_input({"tee", out.string()}, "listing\f")), "done");
    const std::vector<std::uint8_t> got = folder.read_file(kShellSyntax);
    EXPECT_EQ(std::string(got.begin(), got.end()), "listing\f");
    EXPECT_FALSE(fs::exists(fs::current_path() / "x"));
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1);
}

TEST(Process, FailuresSayWhy) {
    struct Case { std::vector<std::string> words; std::string answer; };
    for (const Case& c : {
             Case{{"false"}, "false: exit status 1"},
             Case{{"kelm-no-such-command"}, "kelm-no-such-command: not found"},
             Case{{"sh", "-c", "kill -9 $$"}, "sh: ended by signal 9"},
             // A command that reads nothing still ends the run; the writer sees no SIGPIPE.
             Case{{"true"}, "done"},
         }) {
        EXPECT_EQ(said(run_with_input(c.words, std::string(1 << 20, 'x'))), c.answer) << c.words[0];
    }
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
