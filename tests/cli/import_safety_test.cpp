// SPDX-License-Identifier: MIT
// kelm import and export as a user meets them at their worst: Ctrl-C, a
// closed terminal or a termination at any moment, to kelm, to its iCalendar
// helper or to both; a file-size limit; an output that is full or closed;
// several files, folders and standard input in one run; a named pipe.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <thread>

#include "cli/run_kelm.h"
#include "interchange/ical/ical_book.h"
#include "platform/folder_lock.h"
#include "support/temp_folder.h"

extern char** environ;

namespace kelm::test {
namespace {

namespace fs = std::filesystem;
using Snapshot = std::map<std::string, std::vector<std::uint8_t>>;

// Every file of a folder but the lock, by name.
Snapshot snapshot(const fs::path& dir) {
    Snapshot out;
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        if (name == ".kelm.lock") continue;
        std::ifstream in(entry.path(), std::ios::binary);
        out[name] = std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
    }
    return out;
}

void restore(const fs::path& dir, const Snapshot& files) {
    for (const auto& entry : fs::directory_iterator(dir)) fs::remove_all(entry.path());
    for (const auto& [name, bytes] : files)
        std::ofstream(dir / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                           static_cast<std::streamsize>(bytes.size()));
}

// kelm started in a process group of its own, as a shell starts a job.
pid_t start_kelm(const std::vector<std::string>& args, const fs::path& out) {
    std::vector<std::string> words{KELM_PROGRAM};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, &attr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    return pid;
}

// The first child of a process (kelm's iCalendar helper), or 0.
pid_t child_of(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
    pid_t child = 0;
    in >> child;
    return child;
}

// Reaps what is left of kelm's process group: a helper that outlives a killed
// kelm goes on with the import and may take the lock only later. It comes to
// this process, which is a subreaper for the test.
void reap_group(pid_t group) {
    int status = 0;
    while (::waitpid(-group, &status, 0) > 0 || errno == EINTR) {
    }
}

// Waits until no process holds the folder's lock (the helper may outlive kelm).
bool lock_free(const fs::path& dir) {
    for (int i = 0; i < 400; ++i) {
        if (platform::FolderLock::take(dir)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return false;
}

// A calendar that touches 121 month files and the perpetual table, and cards.
void write_large_inputs(const fs::path& dir) {
    std::ostringstream ics;
    ics << "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\n";
    for (int i = 0; i < 3000; ++i)
        ics << "BEGIN:VEVENT\r\nUID:e" << i << "\r\nDTSTAMP:20240101T000000Z\r\nDTSTART:" << 1990 + i % 10
            << calendar::two_digits(1 + i / 10 % 12) << calendar::two_digits(1 + i % 28) << "T09"
            << calendar::two_digits(i % 60) << "00\r\nSUMMARY:Event " << i << "\r\nEND:VEVENT\r\n";
    for (int i = 0; i < 150; ++i)  // enough for a month file of more than 4 KB
        ics << "BEGIN:VEVENT\r\nUID:m" << i << "\r\nDTSTAMP:20240101T000000Z\r\nDTSTART:198803"
            << calendar::two_digits(1 + i % 28) << "T1" << i % 10 << "0000\r\nSUMMARY:March " << i << "\r\nEND:VEVENT\r\n";
    ics << "BEGIN:VEVENT\r\nUID:w\r\nDTSTAMP:20240101T000000Z\r\nDTSTART:19900105T080000\r\nRRULE:FREQ=WEEKLY\r\n"
           "SUMMARY:Weekly\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    std::ofstream(dir / "large.ics", std::ios::binary) << ics.str();
    std::ofstream(dir / "cards.vcf", std::ios::binary) << "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:New One\r\nEND:VCARD\r\n";
}

class ImportSafety : public ::testing::Test {
protected:
    void SetUp() override {
        data = work.path() / "data";
        fs::create_directories(data);
        platform::Files files(data, {});
        storage::Storage storage(files);
        make_rich_book(storage);
        write_large_inputs(work.path());
        before = snapshot(data);
    }
    KelmRun kelm(const std::string& args, const std::string& env = "") {
        return run_kelm(args, work.path(), "HOME='" + work.path().string() + "' " + env);
    }
    std::vector<std::string> import_args() const {
        return {"-D", data.string(), "import", (work.path() / "large.ics").string(),
                (work.path() / "cards.vcf").string()};
    }

    TempFolder work;
    fs::path data;
    Snapshot before;
};

TEST_F(ImportSafety, SignalsAtRandomMomentsLeaveEveryFileAsBeforeOrAsAfter) {
    // The shortest of three clean runs, so that one slowed by a busy machine
    // does not put every signal after the writes.
    long span = 0;
    for (int run = 0; run < 3; ++run) {
        restore(data, before);
        const auto start = std::chrono::steady_clock::now();
        const KelmRun clean = kelm("-D '" + data.string() + "' import large.ics cards.vcf");
        const auto took = std::chrono::steady_clock::now() - start;
        ASSERT_EQ(clean.status, 0) << clean.err;
        const long us = std::chrono::duration_cast<std::chrono::microseconds>(took).count();
        if (run == 0 || us < span) span = us;
    }
    const Snapshot after = snapshot(data);
    ASSERT_GT(after.size(), before.size() + 100);

    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    std::mt19937 random(20261221);
    int as_before = 0, as_after = 0;
    const int signals[] = {SIGINT, SIGTERM, SIGHUP};
    for (int trial = 0; trial < 30; ++trial) {
        restore(data, before);
        const pid_t pid = start_kelm(import_args(), work.path() / "out.txt");
        ASSERT_GT(pid, 0);
        // Each target's ten signals spread over the run, more of them early,
        // where the files are still being read: the k-th between (k/10)^2 and
        // ((k+1)/10)^2 of it, so that every target is hit before the writes as
        // well as during and after them however busy the machine.
        const int target = trial % 3;  // kelm, the helper, the whole group
        const double at = (trial / 3 + std::uniform_real_distribution<double>(0, 1)(random)) / 10;
        std::this_thread::sleep_for(std::chrono::microseconds(static_cast<long>(at * at * 1.25 * span)));
        const int sig = signals[trial / 3 % 3];
        const pid_t helper = child_of(pid);
        if (target == 0 || (target == 1 && helper == 0)) ::kill(pid, sig);
        if (target == 1 && helper != 0) ::kill(helper, sig);
        if (target == 2) ::kill(-pid, sig);
        int status = 0;
        ::waitpid(pid, &status, 0);
        if (target == 0) {
            // kelm passes the signal on to its helper and ends only after it, by the
            // same signal (or as ever when the run was over before the signal came).
            EXPECT_TRUE(WIFSIGNALED(status) ? WTERMSIG(status) == sig : WIFEXITED(status) && WEXITSTATUS(status) == 0)
                << "trial " << trial << ": " << status;
            EXPECT_TRUE(platform::FolderLock::take(data)) << "trial " << trial << ": kelm ended before its helper";
        }
        reap_group(pid);
        ASSERT_TRUE(lock_free(data)) << "trial " << trial;
        const Snapshot now = snapshot(data);
        if (now == before)
            ++as_before;
        else if (now == after)
            ++as_after;
        else
            ADD_FAILURE() << "trial " << trial << " (signal " << sig << " to target " << target
                          << ") left a folder neither as before nor as after: " << now.size() << " files";
    }
    EXPECT_EQ(as_before + as_after, 30);
    EXPECT_GT(as_before, 0);
    std::printf("as before: %d, as after: %d\n", as_before, as_after);
}

TEST_F(ImportSafety, AFileSizeLimitGivesAMessageAndLeavesEveryFileAsItWas) {
    const KelmRun r = kelm("-D '" + data.string() + "' import large.ics cards.vcf", "sh -c 'ulimit -f 2; exec \"$0\" \"$@\"'");
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find(".MON: file-size limit"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("every file is as it was"), std::string::npos) << r.err;
    EXPECT_EQ(snapshot(data), before);

    // An export that cannot be written leaves the last good one whole.
    ASSERT_EQ(kelm("-D '" + data.string() + "' export --ics book.ics").status, 0);
    const std::string good = contents_of(work.path() / "book.ics");
    fs::remove_all(data / "MAR88.MON");
    const KelmRun cut = kelm("-D '" + data.string() + "' export --ics book.ics", "sh -c 'ulimit -f 2; exec \"$0\" \"$@\"'");
    EXPECT_EQ(cut.status, 1);
    EXPECT_NE(cut.err.find("book.ics"), std::string::npos) << cut.err;
    EXPECT_EQ(contents_of(work.path() / "book.ics"), good);
    for (const auto& entry : fs::directory_iterator(work.path()))
        EXPECT_EQ(entry.path().filename().string().find(".new"), std::string::npos) << entry.path();
}

TEST_F(ImportSafety, AFullOrClosedOutputIsAnErrorInEveryCommand) {
    const std::string d = "-D '" + data.string() + "' ";
    const std::string commands[] = {
        d + "agenda --date 3/15/88", d + "export --ics -", d + "export --csv - --cards",
        d + "import cards.vcf --dry-run", d + "config --show", "--help", "export --help", "--version",
    };
    for (const std::string& command : commands) {
        for (const std::string output : {" >/dev/full", " >&-"}) {
            const std::string line = "cd '" + work.path().string() + "' && HOME='" + work.path().string() + "' " +
                                     KELM_PROGRAM + " " + command + output + " 2>'" + (work.path() / "err").string() +
                                     "'";
            const int raw = std::system(line.c_str());
            EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) != 0) << command << output;
            EXPECT_NE(contents_of(work.path() / "err").find("kelm: cannot write"), std::string::npos)
                << command << output << ": " << contents_of(work.path() / "err");
        }
    }
}

TEST_F(ImportSafety, SeveralFilesFoldersAndStandardInputAreOneRunReportedPerFile) {
    TempFolder fresh;
    fs::create_directories(work.path() / "vdir");
    std::ofstream(work.path() / "vdir" / "one.ics", std::ios::binary)
        << "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:1\r\nDTSTART:19880301T100000\r\nSUMMARY:One\r\n"
           "END:VEVENT\r\nEND:VCALENDAR\r\n";
    std::ofstream(work.path() / "vdir" / "two.vcf", std::ios::binary)
        << "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Two\r\nEND:VCARD\r\n";
    std::ofstream(work.path() / "vdir" / "ignored.txt") << "not read";
    std::ofstream(work.path() / "three.csv") << "Three,,,,,\r\n";
    // Standard input from a file, as "kelm import - < cards.vcf" gives it.
    const KelmRun r = kelm("-D '" + fresh.path().string() + "' import vdir - three.csv",
                           "sh -c 'exec \"$0\" \"$@\" < cards.vcf'");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "vdir/one.ics: added 1, skipped 0, cut 0\nvdir/two.vcf: added 1, skipped 0, cut 0\n"
                     "-: added 1, skipped 0, cut 0\nthree.csv: added 1, skipped 0, cut 0\n"
                     "added 4, skipped 0, cut 0\n");
    EXPECT_TRUE(fresh.has_file("MAR88.MON"));

    // One file that is not sound: nothing of the run is written, and it is named.
    std::ofstream(work.path() / "bad.ics") << "BEGIN:VEVENT\r\nUID:x\r\nEND:VEVENT\r\n";
    TempFolder other;
    const KelmRun refused = kelm("-D '" + other.path().string() + "' import vdir bad.ics");
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("bad.ics: the file begins with BEGIN:VEVENT outside a VCALENDAR"), std::string::npos)
        << refused.err;
    EXPECT_TRUE(fs::is_empty(other.path()));

    fs::create_directories(work.path() / "empty");
    EXPECT_NE(kelm("-D '" + other.path().string() + "' import empty").err.find("a folder without .ics or .vcf files"),
              std::string::npos);
}

TEST_F(ImportSafety, ANamedPipeIsRefusedWithoutWaitingForAWriter) {
    ASSERT_EQ(::mkfifo((work.path() / "pipe.ics").c_str(), 0600), 0);
    const auto start = std::chrono::steady_clock::now();
    const KelmRun r = kelm("-D '" + data.string() + "' import pipe.ics");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("not a regular file (a named pipe)"), std::string::npos) << r.err;
    EXPECT_EQ(snapshot(data), before);
}

}  // namespace
}  // namespace kelm::test
