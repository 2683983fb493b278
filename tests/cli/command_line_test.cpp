// SPDX-License-Identifier: MIT
// The kelm command as a user runs it: help, version and refused arguments,
// -D before a command, the data folder chosen without it, a vanished current
// folder, and an import refused while an organiser holds the folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/folder_lock.h"
#include "run_kelm.h"
#include "support/records.h"
#include "support/temp_folder.h"

namespace kelm::test {
namespace {

namespace fs = std::filesystem;

std::size_t entries_in(const fs::path& dir) {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

std::vector<std::uint8_t> march_file() { return file_image({item(calendar::pack_date(1985, 3, 15), 930, "Dentist")}); }

// A working folder and a home, both empty, for each test.
class CommandLine : public ::testing::Test {
protected:
    KelmRun run(const std::string& args, const std::string& extra_env = "") {
        return run_kelm(args, cwd.path(), "HOME='" + home.path().string() + "' " + extra_env);
    }
    bool untouched() const { return entries_in(cwd.path()) == 0 && entries_in(home.path()) == 0; }

    TempFolder cwd, home;
};

TEST_F(CommandLine, HelpVersionAndRefusedArgumentsTouchNothing) {
    struct Case {
        std::string args;
        int status;
        std::string out_has, err_has;
    };
    const Case cases[] = {
        {"--help", 0, "agenda", ""},
        {"export --help", 0, "--vdir", ""},
        {"help", 0, "agenda", ""},
        {"help export", 0, "--vdir", ""},
        {"help nothing", 2, "", "help: no command 'nothing'"},
        {"--version", 0, "kelm 1.", ""},
        {"--bogus", 2, "", "kelm: "},
        {"agenda --days 0", 2, "", "--days"},
        {"agenda --date 2/30/85", 2, "", "--date"},
        {"agenda --date 3/15", 2, "", "as MM/DD/YY or YYYY-MM-DD: 3/15"},
        {"agenda --date abc", 2, "", "--date"},
        {"agenda extra", 2, "", "extra"},
        {"export", 2, "", "exactly one"},
        {"export --csv -", 2, "", "--cards"},
        {"export --vcf - --kind both", 2, "", "--report"},
        {"export --csv - --report 13/85", 2, "", "MM/YY"},
        {"export --csv - --report 3/85 --from 20 --to 5", 2, "", "--from 20 is after --to 5"},
        {"import", 2, "", "import needs a file, a folder or -"},
        {"import --dry-run", 2, "", "import needs a file"},
        {"add", 2, "", "add needs the item's text"},
        {"add --obligation --amount 5", 2, "", "add needs the item's text"},
        {"search", 2, "", "search needs a term"},
        {"query", 2, "", "query needs a term"},
        {"remind", 2, "", "--due"},
        {"-D", 2, "", "--data"},
    };
    for (const Case& c : cases) {
        const KelmRun r = run(c.args);
        EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.err;
        EXPECT_NE(r.out.find(c.out_has), std::string::npos) << c.args << "\n" << r.out;
        if (c.status != 0) {
            EXPECT_EQ(r.err.rfind("kelm: ", 0), 0u) << c.args << "\n" << r.err;
            EXPECT_NE(r.err.substr(0, r.err.find('\n')).find(c.err_has), std::string::npos) << c.args << "\n" << r.err;
            EXPECT_NE(r.err.find("Usage: kelm"), std::string::npos) << c.args;
        }
        EXPECT_TRUE(untouched()) << c.args;
    }
    // help is a command of its own, with the text --help prints.
    EXPECT_EQ(run("help").out, run("--help").out);
    EXPECT_EQ(run("help import").out, run("import --help").out);
}

// The usage that follows every refusal names each option a command's help
// lists (add and config sum theirs up), the manual's synopsis puts -D before
// every command the usage does, and no help line ends in a blank.
TEST_F(CommandLine, UsageManualAndHelpAgreeOnEveryCommand) {
    const std::string usage = run("--bogus").err;
    std::ifstream manual(fs::path(KELM_SOURCE_DIR) / "docs/man/kelm.1.scd");
    std::string synopsis;
    for (std::string line; std::getline(manual, line) && line != "# DESCRIPTION";) synopsis += line + "\n";
    ASSERT_NE(synopsis.find("# SYNOPSIS"), std::string::npos);

    std::istringstream help_list(run("--help").out);
    std::vector<std::string> commands;
    bool in_list = false;
    for (std::string line; std::getline(help_list, line);) {
        if (line == "Subcommands:") in_list = true;
        else if (in_list && line.size() > 2 && line[2] != ' ') commands.push_back(line.substr(2, line.find(' ', 2) - 2));
    }
    ASSERT_GE(commands.size(), 12u);
    for (const std::string& command : commands) {
        // The command's usage: its lines up to the next command's.
        const std::size_t at = usage.find(" " + command + " ");
        ASSERT_NE(at, std::string::npos) << command << " in\n" << usage;
        const std::size_t end = usage.find("kelm ", at);
        const std::string usage_lines = usage.substr(at, end == std::string::npos ? end : end - at);
        const std::string help = run("help " + command).out;
        std::istringstream lines(help);
        for (std::string line; std::getline(lines, line);) {
            EXPECT_TRUE(line.empty() || line.back() != ' ') << command << ": '" << line << "'";
            const std::size_t dashes = line.find("--");
            if (command == "add" || command == "config" || line.rfind("  -", 0) != 0 || dashes == std::string::npos)
                continue;
            const std::string option = line.substr(dashes, line.find_first_of(" ,", dashes) - dashes);
            if (option != "--help") {
                EXPECT_NE(usage_lines.find(option), std::string::npos) << command << " " << option << " in\n" << usage;
            }
        }
        if (usage.find("kelm [-D DIR] " + command + " ") != std::string::npos) {
            EXPECT_NE(synopsis.find("*kelm* [*-D* _DIR_] *" + command + "*"), std::string::npos) << command;
        }
    }
}

TEST_F(CommandLine, DataFolderNamedBeforeTheCommand) {
    TempFolder data;
    data.write_file("MAR85.MON", march_file());
    for (const std::string option : {"-D", "--data"}) {
        const KelmRun r = run(option + " '" + data.path().string() + "' agenda --date 3/15/85");
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find("Dentist"), std::string::npos) << r.out;
    }
    EXPECT_TRUE(untouched());
}

// --date and --report are read in the date order of kelm.toml, and with a
// four-digit year first in any order; the titles follow the same order.
TEST_F(CommandLine, DatesAreTypedAndShownInTheSettingsDateOrder) {
    TempFolder data;
    data.write_file("MAR85.MON", march_file());
    const std::string folder = "-D '" + data.path().string() + "' ";
    struct Case {
        const char* dates;
        std::string args;
        int status;
        const char* out_has;
    };
    for (const Case& c : {
             Case{"mdy", "agenda --date 3/15/85", 0, "Friday, March 15, 1985"},
             Case{"dmy", "agenda --date 15.3.85", 0, "Friday, 15 March 1985"},
             Case{"dmy", "agenda --date 15/03/1985", 0, "Friday, 15 March 1985"},
             Case{"dmy", "agenda --date 1985-03-15", 0, "Friday, 15 March 1985"},
             Case{"dmy", "agenda --date 3/15/85", 2, ""},
             Case{"ymd", "agenda --date 85-03-15", 0, "1985 March 15"},
             Case{"ymd", "export --csv - --report 85-03", 0, "1985-03-15,09:30"},
             Case{"ymd", "export --csv - --report 1985-03", 0, "1985-03-15,09:30"},
             Case{"ymd", "export --csv - --report 3/85", 2, ""},
             Case{"dmy", "export --csv - --report 03.85", 0, "1985-03-15,09:30"},
         }) {
        data.write_file("kelm.toml", std::string("dates = \"") + c.dates + "\"\n");
        const KelmRun r = run(folder + c.args);
        EXPECT_EQ(r.status, c.status) << c.dates << ": " << c.args << "\n" << r.err;
        EXPECT_NE(r.out.find(c.out_has), std::string::npos) << c.dates << ": " << c.args << "\n" << r.out;
    }
}

// A bad kelm.toml is named on standard error by every command that works in
// the folder, and the command goes on with the built-in value.
TEST_F(CommandLine, CommandsNameTheProblemsOfKelmTomlAndGoOn) {
    TempFolder data;
    data.write_file("MAR85.MON", march_file());
    data.write_file("kelm.toml", "dates = \"iso\"\n");
    data.write_file("card.vcf", "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann\r\nEND:VCARD\r\n");
    const std::string problem =
        "kelm: kelm.toml line 1: dates: \"iso\" is not \"mdy\", \"dmy\" or \"ymd\"; the built-in value \"mdy\" is used\n";
    for (const std::string& args : std::vector<std::string>{"agenda --date 3/15/85", "export --csv - --report 3/85",
                                   "import --dry-run '" + (data.path() / "card.vcf").string() + "'"}) {
        const KelmRun r = run("-D '" + data.path().string() + "' " + args);
        EXPECT_EQ(r.status, 0) << args << "\n" << r.err;
        EXPECT_EQ(r.err.substr(0, r.err.find('\n') + 1), problem) << args;
    }
    EXPECT_NE(run("-D '" + data.path().string() + "' agenda --date 3/15/85").out.find("Friday, March 15, 1985"),
              std::string::npos);
}

TEST_F(CommandLine, WithoutDTheCurrentFolderWhenItHoldsKelmFilesElseTheUsersDataFolder) {
    // A file of any case marks the current folder as Kelm's.
    cwd.write_file("mar85.mon", march_file());
    EXPECT_NE(run("agenda --date 3/15/85").out.find("Dentist"), std::string::npos);
    fs::remove(cwd.path() / "mar85.mon");

    const fs::path xdg = home.path() / "xdg";
    const fs::path card = cwd.path() / "card.vcf";
    {
        std::ofstream(card) << "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann\r\nEND:VCARD\r\n";
    }
    // Reading commands find an empty book and make no folder.
    EXPECT_EQ(run("agenda").status, 0);
    EXPECT_EQ(run("export --vcf -").out, "");
    EXPECT_EQ(entries_in(home.path()), 0u);

    // A writing command makes the folder: XDG_DATA_HOME's, else HOME's.
    EXPECT_EQ(run("import card.vcf", "XDG_DATA_HOME='" + xdg.string() + "'").status, 0);
    EXPECT_TRUE(fs::exists(xdg / "kelm" / "ROLODISK.MRT"));
    EXPECT_EQ(run("import card.vcf", "XDG_DATA_HOME=relative/ignored").status, 0);
    EXPECT_TRUE(fs::exists(home.path() / ".local/share/kelm/ROLODISK.MRT"));
    EXPECT_FALSE(fs::exists(cwd.path() / "relative"));
    EXPECT_FALSE(fs::exists(cwd.path() / "ROLODISK.MRT"));
}

// The iCalendar work is done by the helper program kelm runs: the book goes
// out and comes back whole, twice adds nothing, and what is not iCalendar
// enough is refused with every file as it was.
TEST_F(CommandLine, ICalendarGoesOutAndComesBackThroughTheHelper) {
    TempFolder from, to;
    from.write_file("MAR85.MON", march_file());
    const KelmRun exported = run("-D '" + from.path().string() + "' export --ics -");
    ASSERT_EQ(exported.status, 0) << exported.err;
    EXPECT_NE(exported.out.find("SUMMARY:Dentist"), std::string::npos) << exported.out;
    to.write_file("diary.ics", exported.out);
    const std::string import = "-D '" + to.path().string() + "' import '" + (to.path() / "diary.ics").string() + "'";
    const KelmRun first = run(import);
    EXPECT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(first.out, "added 1, skipped 0, cut 0\n");
    EXPECT_EQ(to.read_file("MAR85.MON"), from.read_file("MAR85.MON"));
    EXPECT_EQ(run(import).out, "added 0, skipped 1, cut 0\n");

    to.write_file("broken.ics", "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nDTSTART:1985");
    const KelmRun broken = run("-D '" + to.path().string() + "' import '" + (to.path() / "broken.ics").string() + "'");
    EXPECT_NE(broken.status, 0);
    EXPECT_EQ(broken.err.rfind("kelm: ", 0), 0u) << broken.err;
    EXPECT_EQ(to.read_file("MAR85.MON"), from.read_file("MAR85.MON"));
}

TEST_F(CommandLine, AVanishedCurrentFolderIsAOneLineError) {
    const fs::path gone = cwd.path() / "gone";
    fs::create_directory(gone);
    for (const std::string args : {"agenda", "export --vcf -", ""}) {
        const std::string command = "cd '" + gone.string() + "' && rmdir '" + gone.string() + "' && HOME='" +
                                    home.path().string() + "' " + KELM_PROGRAM + " " + args + " 2>&1 </dev/null";
        fs::create_directory(gone);
        FILE* pipe = ::popen(command.c_str(), "r");
        std::string text;
        for (int c; (c = std::fgetc(pipe)) != EOF;) text += static_cast<char>(c);
        const int raw = ::pclose(pipe);
        ASSERT_TRUE(WIFEXITED(raw)) << args;
        EXPECT_NE(WEXITSTATUS(raw), 0) << args;
        EXPECT_EQ(text.rfind("kelm: ", 0), 0u) << args << ": " << text;
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << args << ": " << text;
    }
}

// A name the user gave that is not there is named as such; "folder gone" is
// for the data folder vanishing under a running command.
TEST_F(CommandLine, AMissingFileOrFolderIsNamedAsWhatItIs) {
    struct Case {
        std::string args, message;
    };
    for (const Case& c : {
             Case{"import missing.ics", "kelm: cannot read missing.ics: no such file\n"},
             Case{"import nodir/", "kelm: cannot read nodir/: no such folder\n"},
             Case{"-D s export --ics nodir/x.ics", "kelm: cannot write nodir/x.ics: no such folder nodir\n"},
             Case{"config --from missing.mrt --columns 40",
                  "kelm: cannot read missing.mrt: no such file; nothing written.\n"},
             Case{"config --columns 40 --output nodir/CONFIG.MRT",
                  "kelm: cannot write nodir/CONFIG.MRT: no such folder nodir; nothing written.\n"},
         }) {
        const KelmRun r = run(c.args);
        EXPECT_EQ(r.status, 1) << c.args;
        EXPECT_EQ(r.err.rfind(c.message, 0), 0u) << c.args << "\n" << r.err;
    }
}

TEST_F(CommandLine, ImportRefusesWhileAnOrganiserHoldsTheFolder) {
    TempFolder data;
    data.write_file("ROLODISK.MRT", std::string_view("Ann\n\n\n\n\n\0\0\0\0", 10));
    data.write_file("new.vcf", "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Bob\r\nEND:VCARD\r\n");
    const std::vector<std::uint8_t> before = data.read_file("ROLODISK.MRT");
    const platform::Expected<platform::FolderLock> lock = platform::FolderLock::take(data.path());
    ASSERT_TRUE(lock) << lock.failure().reason;
    const KelmRun r = run("-D '" + data.path().string() + "' import '" + (data.path() / "new.vcf").string() + "'");
    EXPECT_EQ(r.status, 3) << r.err;
    EXPECT_NE(r.err.find("already running"), std::string::npos) << r.err;
    EXPECT_EQ(data.read_file("ROLODISK.MRT"), before);
}

}  // namespace
}  // namespace kelm::test
