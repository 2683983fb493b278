// SPDX-License-Identifier: MIT
#include "settings/settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "support/temp_folder.h"

namespace kelm::settings {
namespace {

using calendar::DateOrder;
using Words = std::vector<std::string>;

// Checks how kelm.toml is read, changed and written back: the text is parsed to settings and a
// list of problems, single values are assigned from text, and the settings are turned into a whole
// new file or merged into an existing one. Most tests walk a table of input and expected result,
// and name the case when it fails. The common rule is that a value which cannot be used leaves the
// built-in one in place and is reported, without an exception.
TEST(SettingsFile, GoodFilesSetWhatTheyName) {
    struct Case { const char* name; const char* text; Settings expected; };
    Settings everything;
    everything.print = "lpr -P office";
    everything.alarm_command = "notify-send Kelm";
    everything.dates = DateOrder::kDayMonthYear;
    everything.day_marks = true;
    everything.colour = false;
    Settings ymd;
    ymd.dates = DateOrder::kYearMonthDay;
    Settings reminders;
    // The file lists 60, 10, 60: the repeated value is dropped and the order of the others is
    // kept, without sorting. A bare number, as in the last case, counts as a list of one.
    reminders.lead_times = {60, 10};
    reminders.untimed_hour = 0;
    Settings one_lead;
    one_lead.lead_times = {0};
    for (const Case& c : {
             Case{"empty", "", Settings{}},
             Case{"comments only", "# nothing set\n\n", Settings{}},
             Case{"every key", "print = \"lpr -P office\"\nalarm_command = 'notify-send Kelm'\n"
                               "dates = \"dmy\"\nday_marks = true\ncolour = \"never\"\n", everything},
             Case{"one key", "dates = \"ymd\"", ymd},
             Case{"reminders", "lead_times = [60, 10, 60]\nuntimed_hour = 0\n", reminders},
             Case{"one lead as a number", "lead_times = 0", one_lead},
         }) {
        const SettingsFile file = parse_settings(c.text);
        EXPECT_EQ(file.settings, c.expected) << c.name;
        // front() on an empty list would be undefined, but GoogleTest evaluates the streamed text
        // only when the check has failed, and then there is a problem to show.
        EXPECT_TRUE(file.problems.empty()) << c.name << ": " << file.problems.front();
    }
}

// What cannot be read keeps its built-in value, the rest is taken, and each
// problem names its line, the value at fault and what is used instead.
TEST(SettingsFile, BadFilesKeepTheBuiltInValuesAndNameTheLine) {
    // The dates column shows how much of the file was taken. With a bad value or an unknown key, a
    // good dates line elsewhere still counts; with a syntax error, bad UTF-8 or a key given twice,
    // the "dmy" in the first line is lost too and the built-in order stands.
    struct Case { const char* name; std::string text; std::string problem; DateOrder dates; };
    const std::string not_read = "; the file is not read, every setting has its built-in value";
    for (const Case& c : {
             Case{"unknown key", "dates = \"dmy\"\nfoo = 1\n", "kelm.toml line 2: unknown key 'foo'; it is left out", DateOrder::kDayMonthYear},
             Case{"unknown table", "dates = \"dmy\"\n[print]\nx = 1\n", "kelm.toml line 2: print: a table, not a quoted string; the built-in value \"file\" is used", DateOrder::kDayMonthYear},
             Case{"wrong type", "day_marks = \"yes\"\ndates = \"dmy\"", "kelm.toml line 1: day_marks: a string, not true or false; the built-in value false is used", DateOrder::kDayMonthYear},
             Case{"number for a string", "dates = 3", "kelm.toml line 1: dates: a whole number, not a quoted string; the built-in value \"mdy\" is used", DateOrder::kMonthDayYear},
             Case{"unknown value", "\n\ndates = \"iso\"", "kelm.toml line 3: dates: \"iso\" is not \"mdy\", \"dmy\" or \"ymd\"; the built-in value \"mdy\" is used", DateOrder::kMonthDayYear},
             Case{"unknown colour", "colour = \"none\"\ndates = \"ymd\"", "kelm.toml line 1: colour: \"none\" is not \"auto\" or \"never\"; the built-in value \"auto\" is used", DateOrder::kYearMonthDay},
             Case{"quote not closed", "print = \"lp 'x\"", "kelm.toml line 1: print: \"lp 'x\" is not a command", DateOrder::kMonthDayYear},
             Case{"empty alarm word", "alarm_command = \"'\"", "kelm.toml line 1: alarm_command: \"'\" is not a command (empty, or a quote not closed); the built-in value (no command) is used", DateOrder::kMonthDayYear},
             Case{"bad syntax", "dates = \"dmy\"\nday_marks = tru\n", "kelm.toml line 2: ", DateOrder::kMonthDayYear},
             Case{"not UTF-8", "dates = \"dmy\"\nprint = \"l\xff\"\n", "kelm.toml line 2: ", DateOrder::kMonthDayYear},
             Case{"key twice", "dates = \"dmy\"\ndates = \"ymd\"\n", "kelm.toml line 2: ", DateOrder::kMonthDayYear},
             Case{"lead too long", "lead_times = [10, 1441]\ndates = \"dmy\"", "kelm.toml line 1: lead_times: one to eight numbers of minutes, 0 to 1440; the built-in value [10] is used", DateOrder::kDayMonthYear},
             Case{"no lead", "lead_times = []", "kelm.toml line 1: lead_times: one to eight numbers of minutes, 0 to 1440; the built-in value [10] is used", DateOrder::kMonthDayYear},
             Case{"lead as text", "lead_times = [\"10\"]", "kelm.toml line 1: lead_times: one to eight numbers of minutes, 0 to 1440; the built-in value [10] is used", DateOrder::kMonthDayYear},
             Case{"hour out of the day", "untimed_hour = 24", "kelm.toml line 1: untimed_hour: an hour, 0 to 23 (-1 for none); the built-in value (no hour) is used", DateOrder::kMonthDayYear},
         }) {
        const SettingsFile file = parse_settings(c.text);
        // Fatal for the test, since the lines below read problems[0].
        ASSERT_EQ(file.problems.size(), 1u) << c.name;
        EXPECT_TRUE(file.problems[0].starts_with(c.problem)) << c.name << ": " << file.problems[0];
        // A text that ends in ": " stands for the cases where the parser's own message follows and
        // is not compared. For these the report must end by saying that the file is not read, and
        // for the others it must not.
        const bool unread = c.problem.ends_with(": ");
        EXPECT_EQ(file.problems[0].ends_with(not_read), unread) << c.name << ": " << file.problems[0];
        EXPECT_EQ(file.settings.dates, c.dates) << c.name;
    }
}

// Quotes and backslashes group characters into words, but nothing is expanded as a shell would do:
// "$(touch x); rm" becomes four plain words with the command name. Two quotes with nothing between
// them give an empty word. A quote left open, or no word at all, gives no result.
TEST(SettingsFile, CommandsAreSplitByTheirOwnQuoting) {
    struct Case { const char* text; std::optional<Words> words; };
    for (const Case& c : {
             Case{"lp", Words{"lp"}},
             Case{"  lpr   -P office ", Words{"lpr", "-P", "office"}},
             Case{"lpr -P 'the office' -T \"a \\\"b\\\"\"", Words{"lpr", "-P", "the office", "-T", "a \"b\""}},
             Case{"a\\ b c''d \"\"", Words{"a b", "cd", ""}},
             Case{"notify-send $(touch x); rm", Words{"notify-send", "$(touch", "x);", "rm"}},
             Case{"lp 'open", std::nullopt},
             Case{"", std::nullopt},
         }) {
        EXPECT_EQ(split_command(c.text), c.words) << c.text;
    }
    Settings s;
    // With the built-in value of print there is no command, which callers see as an empty list of
    // words.
    EXPECT_TRUE(s.print_command().empty());
    s.print = "lpr -P office";
    EXPECT_EQ(s.print_command(), (Words{"lpr", "-P", "office"}));
}

TEST(SettingsFile, FilesOnDisk) {
    test::TempFolder folder;
    // A folder without the file is normal: built-in settings and no problem.
    EXPECT_EQ(read_settings(folder.path()).settings, Settings{});
    EXPECT_TRUE(read_settings(folder.path()).problems.empty());

    // The first line is valid and the rest is one long comment, so size is the one reason to
    // refuse the file: it is 17 bytes over the limit. day_marks staying false shows that the start
    // of the file was not used either.
    folder.write_file("kelm.toml", std::string("day_marks = true\n") + std::string(kMaximumFileSize, '#'));
    SettingsFile huge = read_settings(folder.path());
    EXPECT_FALSE(huge.settings.day_marks);
    ASSERT_EQ(huge.problems.size(), 1u);
    EXPECT_NE(huge.problems[0].find("larger than"), std::string::npos);

    // The file has to go first, because a directory cannot be created under a name that a file
    // holds. Reading the directory must then give a problem and not throw.
    std::filesystem::remove(folder.path() / "kelm.toml");
    std::filesystem::create_directory(folder.path() / "kelm.toml");
    EXPECT_EQ(read_settings(folder.path()).problems.size(), 1u);
}

// Random bytes never stop the start: built-in values for whatever was not read.
TEST(SettingsFile, RandomBytesGiveAProblemOrSettings) {
    // A fixed seed gives the same 200 texts on every run, so a failure can be repeated. Lengths
    // run from 0 to 299; an empty text has no problem and passes by its built-in settings.
    std::mt19937 rng(15);
    for (int round = 0; round < 200; ++round) {
        std::string text(rng() % 300, '\0');
        for (char& c : text) c = static_cast<char>(rng());
        const SettingsFile file = parse_settings(text);
        EXPECT_TRUE(!file.problems.empty() || file.settings == Settings{});
    }
}

// assign() returns nothing on success and a value on refusal. The accepted values are chosen to be
// hard to write back: they contain quotes and backslashes, which must be escaped in the file for
// the settings to come back equal.
TEST(SettingsFile, WrittenFileReadsBackAndValuesAreChecked) {
    Settings s;
    EXPECT_EQ(assign(s, "print", "lpr -P \"the office\""), std::nullopt);
    EXPECT_EQ(assign(s, "alarm_command", "notify-send \"Kelm\\\\alarm\""), std::nullopt);
    EXPECT_EQ(assign(s, "dates", "ymd"), std::nullopt);
    EXPECT_EQ(assign(s, "day_marks", "on"), std::nullopt);
    EXPECT_EQ(assign(s, "colour", "never"), std::nullopt);
    EXPECT_EQ(assign(s, "lead_times", "30, 5"), std::nullopt);
    EXPECT_EQ(assign(s, "untimed_hour", "8"), std::nullopt);
    EXPECT_EQ(s.lead_times, (std::vector<int>{30, 5}));
    const SettingsFile back = parse_settings(to_toml(s));
    EXPECT_TRUE(back.problems.empty());
    EXPECT_EQ(back.settings, s);

    // Refused are a value in the wrong case, a word that is no switch, a misspelt key, a list with
    // a part that is no number, and two numbers where one is wanted.
    EXPECT_NE(assign(s, "dates", "DMY"), std::nullopt);
    EXPECT_NE(assign(s, "day_marks", "maybe"), std::nullopt);
    EXPECT_NE(assign(s, "colur", "never"), std::nullopt);
    EXPECT_NE(assign(s, "lead_times", "5,x"), std::nullopt);
    EXPECT_NE(assign(s, "untimed_hour", "8,9"), std::nullopt);
    EXPECT_EQ(assign(s, "untimed_hour", "none"), std::nullopt);
    EXPECT_EQ(parse_settings(to_toml(s)).settings, s) << "an untimed hour of none is left out";
    // Still the order set at the start, so the refused "DMY" changed nothing.
    EXPECT_EQ(s.dates, DateOrder::kYearMonthDay);
}

// Setting keys changes only their lines: comments, blank lines, the order and
// the line ends of the rest stay, a comment after a changed value stays with it.
TEST(SettingsFile, KeysAreSetInPlaceKeepingTheRestOfTheFile) {
    // These four values all differ from the built-in ones, but only the keys named in a case may
    // reach the text. In the first case print and day_marks therefore keep what the file says.
    Settings s;
    s.print = "lpr";
    s.dates = DateOrder::kDayMonthYear;
    s.day_marks = true;
    s.colour = false;
    struct Case { const char* name; std::string text; Words keys; std::string expected; };
    // A # inside quotes belongs to the value and does not start a comment. Missing keys are
    // appended in the order given, after a line end is added if the last line lacks one, and they
    // use CR LF when the file does. A value over several lines is replaced as a whole, and a key
    // named twice is written once.
    for (const Case& c : {
             Case{"in place", "# mine\nprint = \"lp\"   # office\n\n  dates = \"mdy\"  # US\nday_marks = false\n",
                  {"dates"}, "# mine\nprint = \"lp\"   # office\n\n  dates = \"dmy\"  # US\nday_marks = false\n"},
             Case{"a # in the value", "print = \"lp #1\"# first\ndates = 'a#b' # 'x' \"y\"\n", {"print", "day_marks"},
                  "print = \"lpr\"# first\ndates = 'a#b' # 'x' \"y\"\nday_marks = true\n"},
             Case{"appended after a last line without its end", "dates = \"mdy\"", {"day_marks", "colour"},
                  "dates = \"mdy\"\nday_marks = true\ncolour = \"never\"\n"},
             Case{"CR LF kept", "# a\r\ndates = \"mdy\"\r\n", {"colour", "dates"},
                  "# a\r\ndates = \"dmy\"\r\ncolour = \"never\"\r\n"},
             Case{"a value of several lines", "print = \"\"\"lp\n-P x\"\"\"  # two\n# after\n", {"print"},
                  "print = \"lpr\"  # two\n# after\n"},
             Case{"empty file", "", {"dates", "dates"}, "dates = \"dmy\"\n"},
         }) {
        const std::optional<std::string> edited = with_keys_set(c.text, s, c.keys);
        ASSERT_TRUE(edited) << c.name;
        EXPECT_EQ(*edited, c.expected) << c.name;
    }
    // Text that does not parse is not edited at all; the caller gets no result instead of a
    // damaged file.
    EXPECT_EQ(with_keys_set("dates = \"dmy", s, {"dates"}), std::nullopt);
}

}  // namespace
}  // namespace kelm::settings
