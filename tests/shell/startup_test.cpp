// SPDX-License-Identifier: MIT
// The start-up dialogue, the function menu, module switching and the exit sequence.
#include <gtest/gtest.h>

#include "settings/settings.h"
#include "support/harness.h"

namespace kelm::test {
namespace {

// Runs the whole organiser inside a harness: keys go in, and the tests read back screen cells, the
// switchboard's state, the files in the folder and the exit status. A new Harness for each case
// keeps folders and screens apart. Settings, data files and the clock have to be in place before
// start() or start_at_menu(), because the start-up dialogue already depends on them. start() stops
// at the first prompt, so tests of the dialogue press their own way on, while start_at_menu() goes
// straight to the function menu. An exit status is read once the program has ended.
TEST(StartUp, AsksForTheDateAndShowsTheFunctionMenu) {
    Harness s;
    s.write_readable_config();
    s.start();
    // text() takes column, row and length: 13 characters from column 13 of row 24, about the
    // middle of a 40-column line.
    EXPECT_EQ(s.text(13, 24, 13), "Press RETURN.") << s.dump();
    s.press(key::kEnter);
    EXPECT_NE(s.row(24).find("Enter Today's Date MM/DD/YY >> "), std::string::npos) << s.dump();
    s.type("3/15/85");
    s.press(key::kEnter);
    EXPECT_NE(s.row(24).find("Press I for introduction, or RETURN."), std::string::npos) << s.dump();
    s.press(key::kEnter);
    EXPECT_EQ(s.screen().columns(), 80);
    EXPECT_EQ(s.text(0, 21, 28), "Select Function 1 thru 4 >> ") << s.dump();
    // Four legends of ten cells each fill columns 0 to 39, so the ESC legend begins at column 40.
    EXPECT_EQ(s.text(0, 24, 40), "F1-TIME   F2-NOTES  F3-ROLDK  F4-CALC   ");
    EXPECT_EQ(s.text(40, 24, 14), "ESC-Leave Kelm");
    EXPECT_EQ(s.organiser().switchboard().today(), calendar::pack_date(1985, 3, 15));
    s.quit();
    EXPECT_EQ(s.exit_status(), 0);
}

}  // namespace
}  // namespace kelm::test

namespace kelm::test {
namespace {
// The rows from..to of the shown page, trimmed and joined by blanks: a
// wrapped text read back.
std::string joined_rows(Harness& s, int from, int to) {
    std::string text;
    for (int row = from; row <= to; ++row) {
        std::string line = s.row(row);
        // On a row of blanks find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole
        // row is erased. Such a row still adds its joining blank to the text.
        line.erase(line.find_last_not_of(' ') + 1);
        text += (row > from ? " " : "") + line;
    }
    return text;
}

// Every problem of kelm.toml is shown whole above "Press RETURN.", wrapped at
// the 40 columns of the start-up screen, which scrolls up for them; when they
// do not fit, the first ones and a count of the rest.
TEST(StartUp, ShowsEveryProblemOfKelmTomlInFullAtTheFirstPrompt) {
    {
        Harness s;
        s.write_file("kelm.toml", "dates = \"iso\"\n");
        s.start();
        // The expected text comes from the settings reader itself, so this checks the wrapping and
        // the place on the screen, not the wording.
        const std::string problem = settings::read_settings(s.dir()).problems.at(0);
        // More than 80 characters cannot fit two rows of 40, so the text must reach a third; a
        // shorter message would make the row numbers below wrong.
        ASSERT_GT(problem.size(), 80u);
        EXPECT_EQ(joined_rows(s, 21, 23), problem) << s.dump();
        EXPECT_EQ(s.text(10, 20, 14), "*   Calculator") << "three rows need no scroll\n" << s.dump();
        EXPECT_EQ(s.text(13, 24, 13), "Press RETURN.") << s.dump();
    }
    {
        Harness s;
        std::string toml;
        // Each line is an unknown key and gives one problem, so 30 are waiting for a screen that
        // has room for 11 and the count: 30 - 11 = 19 more.
        for (int k = 1; k <= 30; ++k) toml += "key" + std::to_string(k) + " = 1\n";
        s.write_file("kelm.toml", toml);
        s.start();
        const std::vector<std::string> problems = settings::read_settings(s.dir()).problems;
        ASSERT_EQ(problems.size(), 30u);
        // Two rows each: eleven fill rows 1..22, the count row 23; a twelfth leaves no row for it.
        std::string first_ones;
        for (std::size_t i = 0; i < 11; ++i) first_ones += (i > 0 ? " " : "") + problems[i];
        EXPECT_EQ(joined_rows(s, 1, 22), first_ones) << s.dump();
        EXPECT_EQ(joined_rows(s, 23, 23), "and 19 more: kelm config --show") << s.dump();
        EXPECT_EQ(s.text(13, 24, 13), "Press RETURN.") << s.dump();
        // Problems in the settings do not stop the start: the same key leads on to the date
        // question.
        s.press(key::kEnter);
        EXPECT_NE(s.row(24).find("Enter Today's Date MM/DD/YY >> "), std::string::npos) << s.dump();
    }
    {
        // One problem longer than the screen: as much as fits, split inside its long word.
        Harness s;
        s.write_file("kelm.toml", std::string(1000, 'k') + " = 1\n");
        s.start();
        // The words before the quote take row 0. The quote and 39 letters make exactly the 40
        // columns of row 1, and the rest of the key runs on in full rows down to row 22, leaving
        // row 23 for the note.
        EXPECT_EQ(joined_rows(s, 0, 1), "kelm.toml line 1: unknown key '" + std::string(39, 'k')) << s.dump();
        EXPECT_EQ(s.row(22), std::string(40, 'k')) << s.dump();
        EXPECT_EQ(joined_rows(s, 23, 23), "cut: kelm config --show") << s.dump();
    }
}


TEST(StartUp, RefusesADateThatIsNotARealDayAndAsksAgain) {
    // One date past the last year, one day that February 1986 lacks, and one month too many.
    for (const char* bad : {"12/20/2100", "2/30/86", "13/1/85"}) {
        Harness s;
        s.start();
        s.press(key::kEnter);
        s.type(bad);
        s.press(key::kEnter);
        EXPECT_NE(s.dump().find("Not a date: type MM/DD/YY, 1983 to 2099."), std::string::npos) << bad << "\n" << s.dump();
        EXPECT_NE(s.row(24).find("Enter Today's Date MM/DD/YY >> "), std::string::npos) << bad << "\n" << s.dump();
        s.type("7/4/86");
        s.press(key::kEnter);
        // The second RETURN passes the introduction question that follows an accepted date.
        s.press(key::kEnter);
        EXPECT_EQ(s.organiser().switchboard().today(), calendar::pack_date(1986, 7, 4)) << bad;
        s.quit();
    }
}

TEST(StartUp, EmptyAnswerTakesTheSystemDate) {
    Harness s;
    // The clock's year lies below the 1983 that a typed date must reach. An empty answer still
    // takes it as today; only the year of the viewed month is moved, and June stays.
    s.platform().set_clock({1980, 6, 2, 9, 0, 0, 0});
    s.start_at_menu("");
    EXPECT_EQ(s.organiser().switchboard().today(), calendar::pack_date(1980, 6, 2));
    EXPECT_EQ(s.organiser().appointments().viewed().year, 1984) << "a system date before 1983 views 1984";
    EXPECT_EQ(s.organiser().appointments().viewed().month, 6);
    s.quit();
}

TEST(FunctionMenu, DigitsDoNothingAndFunctionKeysEnterTheModules) {
    Harness s;
    s.write_readable_config();
    s.start_at_menu();
    shell::Switchboard& sw = s.organiser().switchboard();
    s.type("1234");
    EXPECT_EQ(sw.current_module(), console::Module::kMenu);
    for (int module = 1; module <= 4; ++module) {
        // Counts on the codes of F1 to F4 being consecutive: module 3 is reached by kF1 + 2.
        s.press(key::kF1 + module - 1);
        EXPECT_EQ(console::number_of(sw.current_module()), module);
        EXPECT_EQ(sw.resume_state(static_cast<console::Module>(module)), console::SubScreen::kFirst);
        // Back to the menu, so that the next function key is again pressed from there.
        s.press(key::kEsc);
        EXPECT_EQ(sw.current_module(), console::Module::kMenu) << module;
    }
    s.quit();
}

TEST(FunctionMenu, LeavingAModuleDimsItsWindowAndShowsTheMenuPrompt) {
    struct Case { int columns, prompt_line; };
    for (auto c : {Case{80, 21}, Case{40, 22}}) {
        Harness s;
        s.write_readable_config(c.columns);
        s.start_at_menu();
        s.press(key::kF3);
        // With 40 columns the module is drawn on page 1 and the menu stays on page 0; with 80 both
        // use page 0. The dimmed cell is therefore looked up on the module's own page, even after
        // the menu is shown again.
        EXPECT_EQ(s.screen().shown_page(), c.columns == 40 ? 1 : 0);
        s.press(key::kEsc);
        const int col = c.columns == 80 ? 40 : 0;
        // The mask keeps the upper four bits of the colour and clears the lower four: 0x1F would
        // become 0x10.
        EXPECT_EQ(s.attr(col, 16, c.columns == 40 ? 1 : 0), console::readable_settings().module_colour(console::Module::kRolodisk) & 0xF0)
            << "the Rolodisk's window is dimmed";
        EXPECT_EQ(s.screen().shown_page(), 0);
        EXPECT_EQ(s.text(0, c.prompt_line, 28), "Select Function 1 thru 4 >> ") << s.dump();
        s.quit();
    }
}

TEST(ExitSequence, WritesEveryDataFileOfAFreshFolder) {
    Harness s;
    // The date is given because it names the month file: 3/15/85 leads to MAR85.MON.
    s.start_at_menu("3/15/85");
    s.quit();
    EXPECT_EQ(s.exit_status(), 0);
    struct Case { const char* name; std::size_t size; };
    for (auto c : {Case{"CALC.MRT", 2}, Case{"NOTES.NP", 3}, Case{"ROLODISK.MRT", 3}, Case{"PERPETS.MRT", 43},
                   Case{"MAR85.MON", 43}})
        EXPECT_EQ(s.read_file(c.name).size(), c.size) << c.name;
}

// Ctrl-C in the middle of a line of the Note Pad saves it with everything else.
TEST(ExitSequence, CtrlCSavesLikeTheExitSequence) {
    Harness s;
    s.start_at_menu();
    s.press(key::kF2);
    s.type("milk");
    s.press(key::kCtrlC);
    EXPECT_TRUE(s.finished());
    EXPECT_EQ(s.exit_status(), 0);
    ASSERT_TRUE(s.has_file("NOTES.NP"));
    const std::vector<std::uint8_t> notes = s.read_file("NOTES.NP");
    EXPECT_NE(std::string(notes.begin(), notes.end()).find("milk"), std::string::npos);
    EXPECT_TRUE(s.has_file("CALC.MRT"));
    EXPECT_TRUE(s.has_file("PERPETS.MRT"));
}

TEST(ExitSequence, HangUpSavesLikeTheExitSequence) {
    Harness s;
    s.start_at_menu();
    s.press(key::kF2);
    s.platform().hang_up();
    // A hang-up does not arrive as a key press, so the program is left to settle before its end is
    // checked.
    s.settle();
    EXPECT_TRUE(s.finished());
    EXPECT_EQ(s.exit_status(), 0);
    EXPECT_TRUE(s.has_file("NOTES.NP"));
    EXPECT_TRUE(s.has_file("CALC.MRT"));
}

// A file that cannot be written at exit: every other file is saved, the
// failure is listed, and the user may try again after making room or leave.
TEST(ExitSequence, AFailedSaveTriesEveryFileAndAsksToRetryOrLeave) {
    for (const bool make_room : {true, false}) {
        Harness s;
        // The start comes before the folder is made, so only the save meets it and not the load.
        s.start_at_menu();
        // The notepad cannot be written: a folder stands where its file would go.
        std::filesystem::create_directory(s.dir() / "NOTES.NP");
        // With something inside, the folder cannot be taken away by a plain remove; remove_all
        // below clears both.
        std::filesystem::create_directory(s.dir() / "NOTES.NP" / "x");
        s.press(key::kEsc);
        EXPECT_NE(s.dump().find("ERROR - Files not saved:"), std::string::npos) << s.dump();
        EXPECT_NE(s.dump().find("Not saved: NOTES.NP"), std::string::npos) << s.dump();
        EXPECT_FALSE(s.finished());
        for (const char* saved : {"PERPETS.MRT", "MAR85.MON", "ROLODISK.MRT", "CALC.MRT"})
            EXPECT_TRUE(s.has_file(saved)) << saved;
        if (make_room) std::filesystem::remove_all(s.dir() / "NOTES.NP");
        // R is pressed only once the folder is gone, and the second try then ends with status 0. L
        // gives the notes up and ends with status 1, the folder still standing in their place.
        s.press(make_room ? 'R' : 'L');
        EXPECT_TRUE(s.finished());
        EXPECT_EQ(s.exit_status(), make_room ? 0 : 1);
        EXPECT_EQ(std::filesystem::is_regular_file(s.dir() / "NOTES.NP"), make_room);
    }
}

TEST(BadInput, RandomDataFilesStartWithoutACrash) {
    // Longer than 65,535 bytes, the most that a 16-bit length can count.
    std::vector<std::uint8_t> noise(70000);
    std::uint32_t x = 12345;
    for (auto& b : noise) {
        // A fixed seed and unsigned wrap-around give the same bytes on each run, so a failure can
        // be repeated. The byte is taken from bit 16 upwards because the lowest bits of such a
        // generator repeat after very few steps.
        x = x * 1103515245 + 12345;
        b = static_cast<std::uint8_t>(x >> 16);
    }
    for (std::size_t size : {std::size_t{1}, std::size_t{41}, std::size_t{999}, noise.size()}) {
        Harness s;
        // Each size is a prefix of the same noise, the last one all of it.
        std::vector<std::uint8_t> bytes(noise.begin(), noise.begin() + static_cast<long>(size));
        for (const char* name : {"CALC.MRT", "NOTES.NP", "ROLODISK.MRT", "PERPETS.MRT", "MAR85.MON", "INTRO.MRT",
                                 "KELM00.HLP"})
            s.write_file(name, bytes);
        s.start();
        s.press(key::kEnter);
        s.type("3/15/85");
        s.press({key::kEnter, 'I'});
        for (int i = 0; i < 5; ++i) s.press(key::kEnter);
        s.quit();
        EXPECT_TRUE(s.finished()) << size;
    }
}

}  // namespace
}  // namespace kelm::test
