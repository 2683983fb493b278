// kelm.toml in the built program: listings through a print command, the
// alarm command started without a shell, and no colours with NO_COLOR.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <thread>
#include <vector>

#include "model/accountant/month_book.h"
#include "pty_harness.h"
#include "support/records.h"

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
