// SPDX-License-Identifier: MIT
// kelm sync from the shell: the vdir from kelm.toml or --vdir, the command
// run between the two passes and its failure told, and the settings and
// folders it refuses.
#include <gtest/gtest.h>

#include "cli/run_kelm.h"
#include "support/records.h"
#include "support/temp_folder.h"

namespace kelm::test {
namespace {

// Runs kelm sync and export on temporary folders and checks the vdir's files, the messages and the
// exit status. SetUp gives the data folder one appointment, so a first sync should leave exactly
// one calendar file to count. A second temporary folder serves as the home folder and holds the
// vdirs and the marker that shows whether the command ran. The first two tests go through sync(),
// while the last builds its own command line because it also covers export.
class SyncCommand : public ::testing::Test {
protected:
    void SetUp() override {
        data.write_file("MAR25.MON", file_image({item(calendar::pack_date(2025, 3, 10), 1000, "Dentist",
                                                      accountant::kAppointment)}));
    }
    // HOME is set to the temporary home, so the ~ in sync_vdir expands there and not in the home
    // folder of whoever runs the tests. The single quotes keep a path with spaces in one piece for
    // the shell.
    KelmRun sync(const std::string& args = "") { return run_kelm("-D '" + data.path().string() + "' sync " + args, home.path(), "HOME='" + home.path().string() + "'"); }

    TempFolder data, home;
};

TEST_F(SyncCommand, TakesTheVdirFromKelmTomlAndRunsTheCommandBetweenItsPasses) {
    const std::filesystem::path marker = home.path() / "ran";
    // The command just touches the marker, so the file's existence proves that the command ran.
    data.write_file("kelm.toml", "sync_vdir = \"~/vdir\"\nsync_command = \"touch '" + marker.string() + "'\"\n");
    const KelmRun run = sync();
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(std::filesystem::exists(marker));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(home.path() / "vdir" / "calendar"), {}), 1);
    EXPECT_NE(run.out.find("calendar: added 0 here, 1 there;"), std::string::npos) << run.out;
    // A dry run neither writes nor runs the command.
    std::filesystem::remove(marker);
    // A second item gives the dry run something to report. It must be told as an addition, yet the
    // calendar folder stays at one file and the marker removed above does not come back.
    data.write_file("APR25.MON", file_image({item(calendar::pack_date(2025, 4, 1), 900, "Later")}));
    const KelmRun dry = sync("--dry-run");
    EXPECT_EQ(dry.status, 0) << dry.err;
    EXPECT_NE(dry.out.find("calendar: add there: \"Later\" 04/01/25"), std::string::npos) << dry.out;
    EXPECT_FALSE(std::filesystem::exists(marker));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(home.path() / "vdir" / "calendar"), {}), 1);
}

TEST_F(SyncCommand, TellsAFailedCommandAndRefusesWhatItCannotUse) {
    struct Case {
        const char* what;
        std::string toml, args;
        int status;
        const char* said;
    };
    const std::string vdir = (home.path() / "vdir").string();
    // Status 1 means the sync's command failed, whether it ran or was not found; status 2 means
    // the settings or arguments were unusable.
    const Case cases[] = {
        {"a command that fails", "sync_command = \"false\"\n", "--vdir '" + vdir + "'", 1, "false: exit status 1"},
        {"a command not found", "sync_command = \"no-such-program-here\"\n", "--vdir '" + vdir + "'", 1,
         "no-such-program-here"},
        {"no vdir", "", "", 2, "no vdir: give --vdir DIR, or set sync_vdir"},
        {"a conflict setting it does not know", "sync_conflicts = \"mine\"\n", "--vdir '" + vdir + "'", 2,
         "sync_conflicts: \"mine\" is not"},
    };
    for (const Case& c : cases) {
        data.write_file("kelm.toml", c.toml);
        const KelmRun run = sync(c.args);
        EXPECT_EQ(run.status, c.status) << c.what << ": " << run.err;
        EXPECT_NE(run.err.find(c.said), std::string::npos) << c.what << ": " << run.err;
    }
}

// The state names its vdir: sync and export --vdir refuse another, saying how
// to switch, and take it with --new-vdir, deleting nothing in either.
TEST_F(SyncCommand, AnotherVdirIsRefusedUntilItIsTakenWithNewVdir) {
    const std::string v1 = (home.path() / "v1").string(), v2 = (home.path() / "v2").string();
    // Counts the entries of the vdir's calendar folder. The folder must exist, because
    // directory_iterator throws on a missing one.
    const auto files = [](const std::string& vdir) {
        return std::distance(std::filesystem::directory_iterator(std::filesystem::path(vdir) / "calendar"), {});
    };
    for (const std::string& words : {std::string("sync --vdir"), std::string("export --vdir")}) {
        SCOPED_TRACE(words);
        // Forgets which vdir the data folder belongs to. The first round ends on v2, so without
        // this the second round's opening run on v1 would be refused.
        std::filesystem::remove_all(data.path() / ".kelm");
        std::filesystem::remove_all(v1), std::filesystem::remove_all(v2);
        const auto kelm = [&](const std::string& vdir, const std::string& more = "") {
            return run_kelm("-D '" + data.path().string() + "' " + words + " '" + vdir + "' " + more, home.path());
        };
        ASSERT_EQ(kelm(v1).status, 0);
        // Made by hand so that files(v2) can count to 0 after a refusal.
        std::filesystem::create_directories(std::filesystem::path(v2) / "calendar");
        std::vector<std::string> tries{""};
        if (words.starts_with("sync")) tries.push_back("--force");  // no way on to another vdir
        for (const std::string& more : tries) {
            const KelmRun refused = kelm(v2, more);
            EXPECT_EQ(refused.status, 1) << more;
            EXPECT_NE(refused.err.find(v2 + " is not the vdir this data folder was synced with (" + v1 + ")"),
                      std::string::npos) << refused.err;
            EXPECT_NE(refused.err.find("run again with --new-vdir"), std::string::npos) << refused.err;
            EXPECT_EQ(files(v2), 0);
        }
        const KelmRun taken = kelm(v2, "--new-vdir");
        EXPECT_EQ(taken.status, 0) << taken.err;
        EXPECT_EQ(files(v2), 1);
        // Both vdirs now hold the appointment: switching filled v2 and left the file in v1 where
        // it was.
        EXPECT_EQ(files(v1), 1);
        // The switch is remembered, so v2 is accepted from now on without --new-vdir.
        EXPECT_EQ(kelm(v2).status, 0);
    }
}

}  // namespace
}  // namespace kelm::test
