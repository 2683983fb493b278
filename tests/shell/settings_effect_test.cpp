// SPDX-License-Identifier: MIT
// What each setting of kelm.toml does to a whole organiser: listings through
// a print command, the alarm command, the date order and the day marks.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "model/accountant/reminders.h"
#include "screens/accountant/screen_fixture.h"
#include "storage/storage.h"

namespace kelm::test {
namespace {

using accountant::kCompleted;
using accountant::Record;

constexpr calendar::PackedDate march(int day) { return calendar::pack_date(1985, 3, day); }

// The day list of 15 March 1985 with one item whose description has an é (82h).
void open_day_list_with_an_accent(Harness& s, std::string_view settings) {
    s.write_file("kelm.toml", settings);
    s.write_file("MAR85.MON", file_image({item(march(15), 930, "Caf\x82 Ost")}));
    open_day_list(s, "3/15/85");
}

TEST(PrintSetting, ACommandGetsEachListingInUtf8WithLineFeeds) {
    Harness s;
    open_day_list_with_an_accent(s, "print = \"lpr -P 'the office'\"\n");
    s.press({key::kF8, 'y'});
    const std::vector<TestPlatform::Command> ran = s.platform().commands();
    ASSERT_EQ(ran.size(), 1u);
    EXPECT_EQ(ran[0].words, (std::vector<std::string>{"lpr", "-P", "the office"}));
    EXPECT_EQ(ran[0].input, "Appt/Oblig List for Friday, March 15, 1985\n\n  Time     $Amount$     O/A P/B     Description\n"
                            " 9:30A                    O   P     Café Ost\n\n*** end of list ***\f");
    EXPECT_EQ(s.printed(), "");
    EXPECT_FALSE(s.has_file("PRINTER.TXT"));
    EXPECT_EQ(trimmed(line(s, 18)), "Enter Option >>") << s.dump();
}

TEST(PrintSetting, AFailedCommandIsShownAndTheListingKeptInPrinterTxt) {
    Harness s;
    open_day_list_with_an_accent(s, "print = \"lp\"\n");
    s.platform().set_print_command_answer(platform::Failure{0, "exit status 1"});
    s.press({key::kF8, 'y'});
    EXPECT_EQ(trimmed(s.row(24)), "lp failed (exit status 1): listing kept in PRINTER.TXT") << s.dump();
    const std::vector<std::uint8_t> kept = s.read_file("PRINTER.TXT");
    EXPECT_EQ(std::string(kept.begin(), kept.end()), s.printed());
    EXPECT_NE(s.printed().find("Caf\x82 Ost\r\r\n"), std::string::npos) << "the file keeps its own bytes";
    s.press(' ');
    EXPECT_EQ(s.text(0, 24, 8), "F1-TIME ") << "the legends come back after a key";
    EXPECT_EQ(trimmed(line(s, 18)), "Enter Option >>") << s.dump();
}

// A PRINTER.TXT that cannot be written is reported and the program goes on at
// once: a named pipe without a reader does not block it.
TEST(PrintSetting, APrinterFileThatCannotBeWrittenIsReported) {
    struct Case { const char* name; void (*make)(const std::filesystem::path&); const char* shown; };
    for (const Case& c : {
             Case{"a folder", [](const std::filesystem::path& p) { std::filesystem::create_directory(p); },
                  "Listing not printed: PRINTER.TXT: Is a directory"},
             Case{"a named pipe", [](const std::filesystem::path& p) { ::mkfifo(p.c_str(), 0600); },
                  "Listing not printed: PRINTER.TXT is not a plain file"},
         }) {
        Harness s;
        c.make(s.dir() / "PRINTER.TXT");
        open_day_list_with_an_accent(s, "");
        s.press({key::kF8, 'y'});
        EXPECT_EQ(trimmed(s.row(24)), c.shown) << c.name;
        s.press(' ');
        EXPECT_EQ(trimmed(line(s, 18)), "Enter Option >>") << c.name << "\n" << s.dump();
        s.quit();
        EXPECT_EQ(s.exit_status(), 0) << c.name;
    }
}

// The time and the description are two arguments of their own, never seen by
// a shell; the command starts once for each ringing.
TEST(AlarmSetting, TheCommandGetsTheTimeAndTheDescriptionOnceAsItStartsRinging) {
    Harness s;
    s.write_readable_config();
    s.write_file("kelm.toml", "alarm_command = \"notify-send -u critical Kelm\"\n");
    s.write_file("MAR85.MON", file_image({item(march(15), 1430, "$(touch x); rm -rf ~ Caf\x82")}));
    s.platform().set_clock({1985, 3, 15, 10, 0, 0, 0});
    s.start_at_menu("3/15/85");
    EXPECT_TRUE(s.platform().commands().empty());
    s.set_clock(14, 20);
    s.set_clock(14, 22);
    ASSERT_NE(s.row(24).find("*** ALARM ***"), std::string::npos) << s.dump();
    const std::vector<TestPlatform::Command> ran = s.platform().commands();
    ASSERT_EQ(ran.size(), 1u);
    EXPECT_EQ(ran[0].words,
              (std::vector<std::string>{"notify-send", "-u", "critical", "Kelm", "2:30P", "$(touch x); rm -rf ~ Café"}));
}

// The organiser's alarm and kelm remind share the fired record: whichever
// gives the warning first, the other shows or sends nothing more, and the
// organiser's message on the screen stays as it was.
TEST(AlarmSetting, TheOrganiserAndRemindGiveEachWarningOnce) {
    for (const bool remind_first : {true, false}) {
        Harness s;
        s.write_readable_config();
        s.write_file("kelm.toml", "alarm_command = \"notify-send Kelm\"\n");
        s.write_file("MAR85.MON", file_image({item(march(15), 1430, "Dentist")}));
        s.platform().set_clock({1985, 3, 15, 10, 0, 0, 0});
        s.start_at_menu("3/15/85");
        auto remind_round = [&](int time) {
            platform::Files files(s.dir(), {});
            storage::Storage storage(files);
            const auto warnings = accountant::warnings_around(storage, march(15), {});
            accountant::FiredRecord fired = accountant::FiredRecord::open(s.dir());
            const accountant::Round round = accountant::take_round(warnings, fired, accountant::local_moment(march(15), time));
            fired.save(march(14));
            return round.due.size();
        };
        if (remind_first) {
            EXPECT_EQ(remind_round(1420), 1u);
        }
        s.set_clock(14, 20);
        ASSERT_NE(s.row(24).find("*** ALARM *** Appointment at  2:30P   : Dentist"), std::string::npos) << s.dump();
        EXPECT_EQ(s.platform().commands().size(), remind_first ? 0u : 1u) << "remind first: " << remind_first;
        EXPECT_EQ(remind_round(1421), 0u) << "remind first: " << remind_first;
        s.quit();
    }
}

TEST(DateSetting, DayFirstDatesAreTypedAndShownEverywhere) {
    Harness s;
    s.write_readable_config();
    s.write_file("kelm.toml", "dates = \"dmy\"");
    Record done = item(march(10), 930, "done", 0, kCompleted);
    s.write_file("MAR85.MON", file_image({done}));
    s.start();
    s.press(key::kEnter);
    EXPECT_NE(s.row(24).find("Enter Today's Date DD.MM.YY >> "), std::string::npos) << s.dump();
    s.type("31.02.85");
    s.press(key::kEnter);
    EXPECT_NE(s.dump().find("Not a date: type DD.MM.YY, 1983 to 2099."), std::string::npos) << s.dump();
    s.type("15.03.1985");
    s.press({key::kEnter, key::kEnter});
    EXPECT_EQ(s.organiser().switchboard().today(), march(15));

    s.press({key::kF1, key::kEnter});  // the month calendar of March
    s.press(key::kF8);
    s.type("xxxx");
    s.press({key::kEnter, key::kEnter});
    s.type("y");
    EXPECT_NE(s.printed().find("\r\n10.03.85  9:30A "), std::string::npos) << s.printed();
    s.press(key::kEnter);  // the day list of the 15th
    EXPECT_NE(s.dump().find("Friday, 15 March 1985"), std::string::npos) << s.dump();
}

// A mark right of the day's number for each day with an active item; the
// number's cells and highlight stay as they are.
TEST(DayMarkSetting, DaysWithActiveItemsAreMarkedBesideTheirNumber) {
    for (const bool marks : {false, true}) {
        Harness s;
        s.write_readable_config();
        if (marks) s.write_file("kelm.toml", "day_marks = true\n");
        s.write_file("MAR85.MON", file_image({item(march(10), 900, "active"), item(march(12), 900, "done", 0, kCompleted),
                                              item(march(15), 900, "today")}));
        s.start_at_menu("3/15/85");
        s.press({key::kF1, key::kEnter});
        // March 1985 begins on a Friday: the 10th, 12th and 15th share the third week row.
        EXPECT_EQ(s.text(2, 10, 3), marks ? "10\xF9" : "10 ") << s.dump();
        EXPECT_EQ(s.text(12, 10, 3), "12 ");
        EXPECT_EQ(s.text(27, 10, 3), marks ? "15\xF9" : "15 ");
        EXPECT_EQ(s.attr(27, 10), kHighlightColour);
        EXPECT_EQ(s.attr(29, 10), kWindowColour);
    }
}

}  // namespace
}  // namespace kelm::test
