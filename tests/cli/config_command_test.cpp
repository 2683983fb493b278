// SPDX-License-Identifier: MIT
// kelm config and kelm-config: CONFIG.MRT from named settings, described in
// words, and the refusals that leave every file as it was.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "cli/config_command.h"
#include "cli/run_kelm.h"
#include "console/config_words.h"
#include "console/display_settings.h"
#include "settings/settings.h"

#ifndef KELM_SOURCE_DIR
// These tests run the configuration tool on scratch folders and compare its exit status, its words
// and the files it leaves. Most go through the fixture's run, which calls run_config_program in
// this process and collects both output streams; a few start the built programs instead.
// CONFIG.MRT is checked as raw bytes or as DisplaySettings read back, kelm.toml as text or through
// read_settings. Throughout, status 2 stands for refused arguments and 1 for a file that is
// missing or not usable. Further tests pair the colour parser with the colour descriptions and
// compare the shipped file with the standard settings.
#define KELM_SOURCE_DIR "."
#endif

namespace kelm::cli {
namespace {

namespace fs = std::filesystem;
using console::DisplaySettings;
using console::describe_colour;
using console::parse_colour;

// The image is kept in a local so that begin and end come from one object. A vector is what
// bytes_of returns, so the two compare directly.
std::vector<std::uint8_t> image_of(const DisplaySettings& settings) {
    const DisplaySettings::Image image = settings.image();
    return {image.begin(), image.end()};
}

// Gives each test a folder of its own, removed afterwards. The streams hold the output of the
// latest run only, so check them before calling run again.
class ConfigTool : public ::testing::Test {
protected:
    ConfigTool() {
        // The process id separates test processes running side by side, and the counter separates
        // fixtures within one process.
        static std::atomic<int> counter{0};
        m_dir = fs::temp_directory_path() /
                ("kelm-config-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        // Process ids are reused, so a folder left by a run that was killed may have this very
        // name.
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    ~ConfigTool() override {
        // With the error code remove_all reports failure without throwing; an exception leaving a
        // destructor would end the whole test program.
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }

    int run(std::vector<std::string> args) {
        m_out.str({});
        m_err.str({});
        // Argument parsing starts after argv[0], so the program name goes in first. The insertion
        // must precede the loop below, since argv points into the strings of args.
        args.insert(args.begin(), "kelm-config");
        std::vector<const char*> argv;
        for (const std::string& arg : args) argv.push_back(arg.c_str());
        return run_config_program(static_cast<int>(argv.size()), argv.data(), m_out, m_err);
    }
    std::string path(const std::string& name) const { return (m_dir / name).string(); }
    // A missing file reads as an empty vector, the same as an empty file. Tests that care about
    // the difference ask fs::exists.
    std::vector<std::uint8_t> bytes_of(const std::string& name) const {
        std::ifstream in(m_dir / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // Replaces the whole file. The stream is a temporary, so the bytes are flushed and the file
    // closed before the next run reads it.
    void write(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
        std::ofstream(m_dir / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    // Lays the file over default settings, so words a short file does not reach keep their
    // defaults. Equality here therefore says nothing about the file's length.
    DisplaySettings words_of(const std::string& name) const { return DisplaySettings{}.overlaid_with(bytes_of(name)); }

    fs::path m_dir;
    std::ostringstream m_out, m_err;
};

TEST_F(ConfigTool, WritesTheNamedSettingsOverTheStandardOnes) {
    // The values mix the accepted spellings on purpose: an equals sign or a separate argument,
    // "on", hyphens, a slash and a hexadecimal byte.
    ASSERT_EQ(run({"--output", path("CONFIG.MRT"), "--columns", "40", "--frame=white on red", "--highlight", "0x1E",
                   "--notepad", "black-on-cyan", "--module4", "yellow/blue", "--dimming", "off", "--numlock", "off",
                   "--kind", "appointment", "--amount", "skip"}),
              0)
        << m_err.str();
    // Checked apart from the words, because words_of would hide a file that is too short.
    ASSERT_EQ(bytes_of("CONFIG.MRT").size(), DisplaySettings::kImageSize);
    // No file exists yet and no --from is given, so the unnamed settings must come from the
    // standard ones.
    DisplaySettings expected = console::readable_settings();
    expected[DisplaySettings::kColumnCount] = 40;
    // The background is the high hexadecimal digit and the text the low one: red is 4 and white F,
    // giving 4F.
    expected[DisplaySettings::kFrameColour] = 0x4F;
    expected[DisplaySettings::kHighlightColour] = 0x1E;
    expected[DisplaySettings::kModuleColour0 + 2] = 0x30;
    expected[DisplaySettings::kModuleColour0 + 4] = 0x1E;
    // The switches do not share one polarity: dimming off is stored as 1, Num Lock off as 0, and
    // skipping the amount as 1.
    expected[DisplaySettings::kDimmingSwitch] = 1;
    expected[DisplaySettings::kNumLockSwitch] = 0;
    expected[DisplaySettings::kDefaultKind] = 'A';
    expected[DisplaySettings::kAmountSwitch] = 1;
    EXPECT_EQ(words_of("CONFIG.MRT"), expected);

    // Shown in words, and a later change from it keeps all the others.
    ASSERT_EQ(run({"--show", path("CONFIG.MRT")}), 0) << m_err.str();
    for (const char* words : {"40 columns", "not dimmed", "left off", "appointments, without asking", "not asked",
                              "Frame and legends:   white on red (4F)", "Note Pad window:     black on cyan (30)",
                              "Calculator window:   yellow on blue (1E)"})
        EXPECT_NE(m_out.str().find(words), std::string::npos) << words << " in\n" << m_out.str();
    ASSERT_EQ(run({"--from", path("CONFIG.MRT"), "--output", path("OTHER.MRT"), "--kind", "obligation"}), 0);
    expected[DisplaySettings::kDefaultKind] = 'O';
    EXPECT_EQ(words_of("OTHER.MRT"), expected);

    // Without --from a write edits the file it replaces; --from still wins over it.
    ASSERT_EQ(run({"--output", path("CONFIG.MRT"), "--columns", "80"}), 0) << m_err.str();
    // Back to 'A', because the obligation setting went into OTHER.MRT and CONFIG.MRT kept its own.
    expected[DisplaySettings::kDefaultKind] = 'A';
    expected[DisplaySettings::kColumnCount] = 80;
    EXPECT_EQ(words_of("CONFIG.MRT"), expected);
    write("STANDARD.MRT", image_of(console::readable_settings()));
    // OTHER.MRT already holds 40 columns and changed colours from the earlier write. None of them
    // may show up in the result, which is the --from file plus this one change.
    ASSERT_EQ(run({"--from", path("STANDARD.MRT"), "--output", path("OTHER.MRT"), "--dimming", "off"}), 0);
    DisplaySettings standard = console::readable_settings();
    standard[DisplaySettings::kDimmingSwitch] = 1;
    EXPECT_EQ(words_of("OTHER.MRT"), standard);
}

TEST_F(ConfigTool, EditsCONFIGInTheDataFolderByDefaultAndFindsItWithoutRegardToCase) {
    DisplaySettings old = console::readable_settings();
    old[DisplaySettings::kModuleColour0 + 2] = 0x30;
    // The name is in lower case, and the note pad colour differs from the standard one so that its
    // survival proves this file was read.
    write("config.mrt", image_of(old));
    const int status = run({"-D", m_dir.string(), "--rolodisk", "white on magenta", "--columns", "40"});
    ASSERT_EQ(status, 0) << m_err.str();
    EXPECT_FALSE(fs::exists(m_dir / "CONFIG.MRT.new"));
    old[DisplaySettings::kModuleColour0 + 3] = 0x5F;
    old[DisplaySettings::kColumnCount] = 40;
    // Reads the lower-case name again: where case matters, a second file called CONFIG.MRT would
    // leave this one without the new values. White on magenta is 5F.
    EXPECT_EQ(words_of("config.mrt"), old);
}

TEST_F(ConfigTool, RefusesBadInputAndWritesNothing) {
    const std::vector<std::uint8_t> old = image_of(console::readable_settings());
    write("CONFIG.MRT", old);
    const struct {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"--frame", "purple"}, "unknown colour 'purple' for --frame"},
        {{"--notepad", "white on"}, "unknown colour"},
        {{"--columns", "50"}, "not a column count of 40 or 80"},
        {{"--columns", "81"}, "not a column count of 40 or 80"},
        {{"--dimming", "maybe"}, "not on or off"},
        {{"--kind", "x"}, "not ask, appointment or obligation"},
        {{"--amount", "never"}, "not ask or skip"},
        {{"--color", "red"}, "--color"},
        {{"--colour", "red"}, "colour: \"red\" is not \"auto\" or \"never\""},
        {{"--frame"}, "--frame"},
        {{"columns=40"}, "columns=40"},
        {{"--show", "--columns", "40"}, "--show takes no settings"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.args;
        // The good setting first: a later bad one must still stop the write.
        args.insert(args.begin(), {"--output", path("CONFIG.MRT"), "--highlight", "white"});
        EXPECT_EQ(run(args), 2) << c.message;
        EXPECT_NE(m_err.str().find(c.message), std::string::npos) << m_err.str();
        EXPECT_EQ(bytes_of("CONFIG.MRT"), old) << c.message;
    }
    // The target does not exist beforehand here, so a refusal must not create it either.
    EXPECT_EQ(run({"--output", path("NEW.MRT"), "--current", "nocolour"}), 2);
    EXPECT_FALSE(fs::exists(m_dir / "NEW.MRT"));
    // The arguments are well formed and the source file is missing, hence 1 and not 2.
    EXPECT_EQ(run({"--from", path("MISSING.MRT"), "--output", path("NEW.MRT")}), 1);
    EXPECT_FALSE(fs::exists(m_dir / "NEW.MRT"));
    EXPECT_EQ(run({"--show", path("MISSING.MRT")}), 1);
    // Naming a folder or a target without a setting is refused, so neither option alone rewrites
    // or creates a file.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"-D", m_dir.string()}, {"--output", path("NEW.MRT")}}) {
        EXPECT_EQ(run(args), 2) << "no setting named: " << args.front();
        EXPECT_NE(m_err.str().find("kelm-config: name a setting"), std::string::npos) << m_err.str();
    }
    EXPECT_FALSE(fs::exists(m_dir / "NEW.MRT"));
    EXPECT_EQ(run({"--show", "--output", path("NEW.MRT")}), 2);
    EXPECT_FALSE(fs::exists(m_dir / "NEW.MRT"));
}

TEST_F(ConfigTool, ShowsWhatTheOrganiserWouldUseWithoutAFileOrWithAnEmptyOne) {
    ASSERT_EQ(run({"-D", m_dir.string(), "--show"}), 0) << m_err.str();
    for (const char* words : {"the one that ships", "80 columns", "Frame and legends:   black on light gray (70)"})
        EXPECT_NE(m_out.str().find(words), std::string::npos) << words << " in\n" << m_out.str();

    // An empty file is not the same as none: without a file the frame is 70 from the standard
    // settings, while an empty one overrides nothing and leaves the built-in 4F.
    write("EMPTY.MRT", {});
    ASSERT_EQ(run({"--show", path("EMPTY.MRT")}), 0);
    EXPECT_NE(m_out.str().find("Frame and legends:   white on red (4F)"), std::string::npos)
        << "the start-up screen's frame stays\n" << m_out.str();
}

TEST_F(ConfigTool, ShowsFilesAsTheOrganiserReadsThem) {
    // Eight bytes: the first four words; the rest keep the built-in values.
    write("SHORT.MRT", {0x1F, 0, 0x70, 0, 0x0E, 0, 40, 0});
    ASSERT_EQ(run({"--show", path("SHORT.MRT")}), 0);
    for (const char* words : {"8 bytes; the settings it does not reach keep their built-in values", "40 columns",
                              "Appointments window: black on black (00), text not readable"})
        EXPECT_NE(m_out.str().find(words), std::string::npos) << words << " in\n" << m_out.str();

    // Column field 81: 80 columns without dimming; bytes past the 26th carry nothing.
    std::vector<std::uint8_t> image = image_of(console::readable_settings());
    // Word n starts at byte 2n. Setting the low byte is enough, as the high byte of 80 is already
    // 0.
    image[2 * DisplaySettings::kColumnCount] = 81;
    // Fourteen bytes of FF follow the 26 that count; if they were read, they could not pass for
    // the standard values.
    image.resize(40, 0xFF);
    write("LONG.MRT", image);
    ASSERT_EQ(run({"--show", path("LONG.MRT")}), 0);
    for (const char* words : {"40 bytes; only the first 26 count", "80 columns (the file says 81)", "not dimmed"})
        EXPECT_NE(m_out.str().find(words), std::string::npos) << words << " in\n" << m_out.str();

    // Taken over with --from, the field becomes 80 columns and the dimming word.
    ASSERT_EQ(run({"--from", path("LONG.MRT"), "--output", path("NEW.MRT")}), 0);
    EXPECT_EQ(words_of("NEW.MRT")[DisplaySettings::kColumnCount], 80);
    // The same 1 that --dimming off writes, so the 81 ends up as two separate settings.
    EXPECT_EQ(words_of("NEW.MRT")[DisplaySettings::kDimmingSwitch], 1);
}

TEST(ConfigColours, ReadNamesAndHexadecimal) {
    // A name alone is text on black, so "white" is 0F, and a single digit works likewise. Light
    // colours are allowed behind the text too: light magenta D on light cyan B is BD. Too large a
    // number, a missing half or a third colour is refused.
    const struct {
        const char* text;
        // An int, so that -1 stays apart from the 256 possible colour bytes.
        int colour;  // -1: refused
    } cases[] = {
        {"white on blue", 0x1F}, {"White-On-Blue", 0x1F}, {"yellow/red", 0x4E}, {"white", 0x0F},
        {"light gray on black", 0x07}, {"lightgrey", 0x07}, {"grey", 0x07}, {"dark gray on white", 0xF8},
        {"light_magenta on light_cyan", 0xBD}, {"1f", 0x1F}, {"0x4E", 0x4E}, {"7", 0x07}, {"70h", 0x70},
        {"purple", -1}, {"", -1}, {"on blue", -1}, {"white on", -1}, {"0x1FF", -1}, {"white on blue on red", -1},
        {"1g", -1},
    };
    for (const auto& c : cases) {
        const std::optional<std::uint8_t> colour = parse_colour(c.text);
        if (c.colour < 0) EXPECT_FALSE(colour) << c.text;
        else EXPECT_EQ(colour, std::optional<std::uint8_t>(static_cast<std::uint8_t>(c.colour))) << c.text;
    }
}

// Every description names a colour the tool reads back as the same byte.
TEST(ConfigColours, DescriptionsReadBack) {
    // The counter is an int because a byte would wrap from 255 to 0 and the loop would not end.
    for (int colour = 0; colour < 256; ++colour) {
        std::string words = describe_colour(static_cast<std::uint8_t>(colour));
        // Cuts from the hexadecimal byte to the end, which also removes a remark after it: "black
        // on black (00), text not readable" becomes "black on black".
        words.erase(words.find(" ("));
        EXPECT_EQ(parse_colour(words), std::optional<std::uint8_t>(static_cast<std::uint8_t>(colour))) << words;
    }
}

TEST(ShippedConfig, IsTheStandardOne) {
    // With the fallback "." this path is relative, so the test then has to run from the source
    // folder. A file that cannot be opened gives no bytes and fails the comparison.
    std::ifstream in(fs::path(KELM_SOURCE_DIR) / "data" / "CONFIG.MRT", std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_EQ(bytes, image_of(console::readable_settings()));
}

#ifdef KELM_CONFIG_TOOL
// The built program: its usage, its version, its exit statuses.
TEST_F(ConfigTool, TheProgramWritesAndRefuses) {
    const std::string tool = KELM_CONFIG_TOOL;
    // std::system returns a wait status, not the plain exit code, so the checks below only tell
    // zero from non-zero.
    const std::string quiet = " >/dev/null 2>&1";
    EXPECT_EQ(std::system((tool + " --help" + quiet).c_str()), 0);
    // The status of a pipeline is that of its last command, so this line checks the text grep
    // finds and not the tool's own status.
    EXPECT_EQ(std::system((tool + " --version | grep -q '^kelm-config [0-9]'").c_str()), 0);
    EXPECT_NE(std::system((tool + " --output " + path("A.MRT") + " --frame purple" + quiet).c_str()), 0);
    EXPECT_FALSE(fs::exists(m_dir / "A.MRT"));
    EXPECT_EQ(std::system((tool + " --output " + path("A.MRT") + " --columns 40" + quiet).c_str()), 0);
    EXPECT_EQ(words_of("A.MRT")[DisplaySettings::kColumnCount], 40);
}
#endif

// kelm.toml beside CONFIG.MRT: written from its own options, its other keys
// kept, shown with --show, and left alone when a value or the file is wrong.
TEST_F(ConfigTool, WritesAndShowsKelmToml) {
    // --output names CONFIG.MRT, yet the options belong to kelm.toml, which is written into the
    // same folder.
    ASSERT_EQ(run({"--output", path("CONFIG.MRT"), "--dates", "ymd", "--alarm-command", "notify-send Kelm"}), 0)
        << m_err.str();
    EXPECT_FALSE(fs::exists(m_dir / "CONFIG.MRT")) << "only kelm.toml's settings were named";
    // Names one setting for each file, so this run writes both. The dates and alarm command from
    // the first run must still be there afterwards.
    ASSERT_EQ(run({"--output", path("CONFIG.MRT"), "--day-marks", "on", "--columns", "40"}), 0) << m_err.str();
    const settings::SettingsFile written = settings::read_settings(m_dir);
    EXPECT_TRUE(written.problems.empty());
    EXPECT_EQ(written.settings.dates, calendar::DateOrder::kYearMonthDay);
    EXPECT_EQ(written.settings.alarm_command, "notify-send Kelm");
    EXPECT_TRUE(written.settings.day_marks);
    EXPECT_EQ(words_of("CONFIG.MRT")[DisplaySettings::kColumnCount], 40);

    ASSERT_EQ(run({"--show", path("CONFIG.MRT")}), 0);
    EXPECT_NE(m_out.str().find("Dates:               ymd (YY-MM-DD)"), std::string::npos) << m_out.str();

    const std::vector<std::uint8_t> before = bytes_of("kelm.toml");
    // The quote in the command is never closed, which counts as a bad argument: status 2 and no
    // change to the file.
    EXPECT_EQ(run({"--output", path("CONFIG.MRT"), "--print", "lp 'open"}), 2);
    EXPECT_EQ(bytes_of("kelm.toml"), before);
    write("kelm.toml", {'x', '=', '1', '\n'});
    // Here the argument is good and the existing file is not, so the status is 1, and the unknown
    // key is reported rather than dropped.
    EXPECT_EQ(run({"--output", path("CONFIG.MRT"), "--dates", "dmy"}), 1);
    EXPECT_NE(m_err.str().find("kelm.toml line 1: unknown key 'x'"), std::string::npos) << m_err.str();
    EXPECT_EQ(bytes_of("kelm.toml"), (std::vector<std::uint8_t>{'x', '=', '1', '\n'}));
}

// An existing kelm.toml changes only in the lines of the keys given: the
// user's comments, blank lines and order stay, a new key goes at the end.
// --show names its problems on standard error and what is used instead.
TEST_F(ConfigTool, KelmTomlKeepsWhatTheUserWrote) {
    // The indent, the double blank and the remarks after the values are there to be kept: only the
    // text between the quotes of dates may change.
    const std::string mine = "# my settings\n\ncolour = \"never\"  # the old laptop\n  dates = \"mdy\" # for now\n";
    write("kelm.toml", {mine.begin(), mine.end()});
    ASSERT_EQ(run({"-D", m_dir.string(), "--dates", "dmy", "--day-marks", "on"}), 0) << m_err.str();
    const std::vector<std::uint8_t> after = bytes_of("kelm.toml");
    EXPECT_EQ(std::string(after.begin(), after.end()),
              "# my settings\n\ncolour = \"never\"  # the old laptop\n  dates = \"dmy\" # for now\nday_marks = true\n");

    const std::string bad = "# mine\ndates = \"iso\"\n";
    write("kelm.toml", {bad.begin(), bad.end()});
    // Showing still succeeds with a bad value in the file, because the built-in one takes its
    // place.
    ASSERT_EQ(run({"-D", m_dir.string(), "--show"}), 0);
    EXPECT_NE(m_out.str().find("Dates:               mdy"), std::string::npos) << m_out.str();
    EXPECT_EQ(m_err.str(),
              "kelm-config: kelm.toml line 2: dates: \"iso\" is not \"mdy\", \"dmy\" or \"ymd\"; the built-in value "
              "\"mdy\" is used\n");
    // The key being set is not the one at fault, but writing is refused all the same until the
    // file reads without problems.
    EXPECT_EQ(run({"-D", m_dir.string(), "--colour", "auto"}), 1);
    EXPECT_EQ(bytes_of("kelm.toml"), std::vector<std::uint8_t>(bad.begin(), bad.end()));
}

// The kelm command writes into the data folder it is given, and speaks as kelm.
TEST_F(ConfigTool, TheKelmCommandWritesIntoTheDataFolderNamed) {
    // The programs run from here while the data folder is named with -D, so a file written to the
    // current folder by mistake would be noticed.
    const fs::path elsewhere = m_dir / "elsewhere";
    fs::create_directories(elsewhere);
    // The folder "data" does not exist yet; the command has to make it.
    const test::KelmRun written = test::run_kelm("-D " + path("data") + " config --notepad 'black on cyan'", elsewhere);
    ASSERT_EQ(written.status, 0) << written.err;
    const test::KelmRun edited = test::run_kelm("-D " + path("data") + " config --columns 40", elsewhere);
    ASSERT_EQ(edited.status, 0) << edited.err;
    // The second command named only the columns, so this colour can come only from the file the
    // first one wrote.
    EXPECT_NE(edited.out.find("Note Pad window:     black on cyan"), std::string::npos) << edited.out;
    EXPECT_EQ(words_of("data/CONFIG.MRT")[DisplaySettings::kColumnCount], 40);
    EXPECT_FALSE(fs::exists(elsewhere / "CONFIG.MRT"));

    const test::KelmRun shown = test::run_kelm("-D " + path("data") + " config --show", elsewhere);
    EXPECT_EQ(shown.status, 0) << shown.err;
    EXPECT_NE(shown.out.find("40 columns"), std::string::npos) << shown.out;

    const test::KelmRun refused = test::run_kelm("-D " + path("data") + " config --frame purple", elsewhere);
    EXPECT_EQ(refused.status, 2);
    // The same refusal as in the in-process tests, but it must open with "kelm: " and not
    // "kelm-config: ".
    EXPECT_EQ(refused.err.rfind("kelm: unknown colour 'purple'", 0), 0u) << refused.err;
}

}  // namespace
}  // namespace kelm::cli
