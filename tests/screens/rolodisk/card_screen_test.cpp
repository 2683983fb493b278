// SPDX-License-Identifier: MIT
// The Rolodisk screen: browsing, the card editor of Add and Change, Delete,
// the listings, a full store and a hang-up while a card is out.
#include <gtest/gtest.h>

#include "support/harness.h"

namespace kelm::test {
namespace {

// Drives the whole organiser by key presses and reads back what the Rolodisk window shows, which
// colours its cells have and what is in ROLODISK.MRT at the end. A test writes the card file,
// starts at the menu, opens the screen with F3, presses keys, then quits before it reads the file.
// In the window, rows 0 to 5 hold the six fields of a card, 25 columns wide, and row 6 holds the
// prompt, so the prompt tells which state the screen is in. The small helpers build card files in
// their stored form and locate the editor's cursor by colour.
constexpr int kWindowCol = 40;
constexpr int kWindowRow = 16;
// The setting is cut to its low byte so that it fits the one-byte attribute that mark() compares
// with each cell.
constexpr std::uint8_t kHighlight = console::readable_settings()[console::DisplaySettings::kHighlightColour] & 0xFF;
constexpr std::uint8_t kRolodiskColour = console::readable_settings().module_colour(console::Module::kRolodisk);

// A card has six fields with a newline between neighbours, so five newlines follow a name when the
// other fields are empty. The closing NUL is left to card_file().
std::string card(std::string_view name) { return std::string(name) + "\n\n\n\n\n"; }

// A card file of the given texts in the given order.
std::string card_file(std::initializer_list<std::string> texts) {
    // Each card ends in a NUL and three more NULs close the file, so a store without cards is just
    // three zero bytes. The NULs are added as a char and by count, because a string literal handed
    // over as a C string would stop at its first NUL.
    std::string file;
    for (const std::string& t : texts) file += t + '\0';
    return file + std::string(3, '\0');
}

// Built from a pair of iterators, so the NULs inside the file are kept and the comparison covers
// its full length.
std::string as_string(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

// A line of the Rolodisk window at 80 columns.
std::string line(Harness& s, int row) { return s.text(kWindowCol, kWindowRow + row, 25); }

// The card editor's cursor mark: the one window cell in the highlight colour.
platform::Position mark(Harness& s) {
    // Stays at -1, -1 when no cell is highlighted, a position that no expected value matches.
    platform::Position found{-1, -1};
    int count = 0;
    // The prompt in row 6 is left out of the search; the cursor belongs to the six fields above
    // it.
    for (int row = 0; row < 6; ++row)
        for (int col = 0; col < 25; ++col)
            if (s.attr(kWindowCol + col, kWindowRow + row) == kHighlight) {
                found = {col, row};
                ++count;
            }
    // An EXPECT rather than an ASSERT, since a fatal assertion cannot be used in a function that
    // returns a value. With several marks the last one found is returned, and the count reports
    // the failure.
    EXPECT_EQ(count, 1) << s.dump();
    return found;
}

// An organiser at the Rolodisk screen, with the card file given.
class RolodiskScreen : public ::testing::Test {
protected:
    // An empty view writes no card file at all, so the program starts without one. The files are
    // written before the start, so they are in place when the program comes up.
    void enter(std::string_view file = {}) {
        if (!file.empty()) s.write_file("ROLODISK.MRT", file);
        s.write_readable_config();
        s.start_at_menu();
        s.press(key::kF3);
    }

    // GoogleTest builds a new fixture object for each test, so cards and settings do not carry
    // over from one test to the next.
    Harness s;
};

// At 80 columns the window starts in column 40 of page 0; at 40 columns it starts in column 0 of
// page 1. The rows are 16 to 22 in both. Quitting without a change must also give back the card
// file byte for byte.
TEST(RolodiskWindow, SitsBelowTheNotePadInBothLayouts) {
    struct Case {
        int columns, col, page;
    };
    for (const Case c : {Case{80, 40, 0}, Case{40, 0, 1}}) {
        Harness s;
        s.write_file("ROLODISK.MRT", card_file({"Adams\n1 Elm St\n\n\n\n555-0101"}));
        s.write_readable_config(c.columns);
        s.start_at_menu();
        s.press(key::kF3);
        SCOPED_TRACE(c.columns);
        EXPECT_EQ(s.screen().shown_page(), c.page);
        EXPECT_EQ(s.text(c.col, 16, 25), "Adams                    ") << s.dump();
        EXPECT_EQ(s.text(c.col, 17, 25), "1 Elm St                 ");
        EXPECT_EQ(s.text(c.col, 21, 25), "555-0101                 ");
        EXPECT_EQ(s.text(c.col, 22, 25), "Rolodisk Function >>     ");
        // Column 24 is a blank cell to the right of the name, so this checks that the colour
        // reaches the window's last column.
        EXPECT_EQ(s.attr(c.col + 24, 16), kRolodiskColour);
        EXPECT_NE(s.dump().find("F5-Add    F6-Chng   F7-Del    F8-List"), std::string::npos);
        s.quit();
        EXPECT_EQ(as_string(s.read_file("ROLODISK.MRT")), card_file({"Adams\n1 Elm St\n\n\n\n555-0101"}));
    }
}

TEST_F(RolodiskScreen, AddTypesACardAndStoresItInOrder) {
    enter(card_file({card("Adams"), card("Carter")}));
    s.press(key::kF5);
    EXPECT_EQ(line(s, 0), std::string(25, ' '));
    EXPECT_EQ(line(s, 6), "Press ESC to store name. ");
    EXPECT_EQ(mark(s), (platform::Position{0, 0}));
    s.type("baker");
    EXPECT_EQ(line(s, 0), "baker                    ");
    EXPECT_EQ(mark(s), (platform::Position{5, 0}));
    EXPECT_EQ(s.attr(kWindowCol, kWindowRow), kRolodiskColour);  // the mark has left the typed cells
    s.press(key::kEnter);
    s.type("12 High St");
    s.press(key::kEsc);
    // The first letter becomes a capital when the card is stored, not while it is typed: the field
    // still read "baker" before Esc.
    EXPECT_EQ(line(s, 0), "Baker                    ") << s.dump();
    EXPECT_EQ(line(s, 1), "12 High St               ");
    EXPECT_EQ(line(s, 6), "Rolodisk Function >>     ");
    // One step back from Baker gives Adams, so the new card went between the two old ones and not
    // to the end.
    s.press(key::kUp);
    EXPECT_EQ(line(s, 0), "Adams                    ");
    s.quit();
    EXPECT_EQ(as_string(s.read_file("ROLODISK.MRT")),
              card_file({card("Adams"), "Baker\n12 High St\n\n\n\n", card("Carter")}));
}

// Positions are {column, field}. Typing in column 24 goes on to the next field, and from field 5
// round to field 0, while Right and Left wrap within the field they are in. Tab stops are five
// columns apart and end at 20: from 17 the next is 20, and from 20 or 24 Tab does not move.
TEST_F(RolodiskScreen, EditorKeysMoveTheCursorMark) {
    struct Case {
        const char* what;
        std::vector<int> keys;
        platform::Position at;
    };
    // Four tabs reach column 20 and four steps to the right reach 24, the last column.
    const std::vector<int> to_24 = {key::kTab, key::kTab, key::kTab, key::kTab,
                                    key::kRight, key::kRight, key::kRight, key::kRight};
    // The head is taken by value, so the keys are appended to a copy and to_24 can be used again
    // in later cases.
    auto with = [](std::vector<int> head, const std::vector<int>& tail) {
        head.insert(head.end(), tail.begin(), tail.end());
        return head;
    };
    const Case cases[] = {
        {"typing at column 24 of field 2", with(with({key::kDown, key::kDown}, to_24), {'x'}), {0, 3}},
        {"typing at column 24 of field 5", with(with({key::kUp}, to_24), {'x'}), {0, 0}},
        {"right from column 24", with(to_24, {key::kRight}), {0, 0}},
        {"left from column 0", {key::kLeft}, {24, 0}},
        {"backspace erases nothing", {'a', key::kBackspace}, {0, 0}},
        {"up from field 0", {key::kUp}, {0, 5}},
        {"down from field 5", {key::kUp, key::kDown}, {0, 0}},
        {"enter", {'a', 'b', key::kEnter}, {0, 1}},
        {"tab from 17", {key::kTab, key::kTab, key::kTab, key::kRight, key::kRight, key::kTab}, {20, 0}},
        {"tab from 20", {key::kTab, key::kTab, key::kTab, key::kTab, key::kTab}, {20, 0}},
        {"tab from 24", with(to_24, {key::kTab}), {24, 0}},
    };
    enter();
    // The rounds share one store and the cards typed in them stay there. F5 opens a blank card
    // with the cursor at {0, 0}, so a round does not depend on those before it, provided Esc has
    // closed the editor.
    for (const Case& c : cases) {
        s.press(key::kF5);
        for (int k : c.keys) s.press(k);
        EXPECT_EQ(mark(s), c.at) << c.what;
        s.press(key::kEsc);
    }
    EXPECT_EQ(line(s, 6), "Rolodisk Function >>     ");
}

TEST_F(RolodiskScreen, InsAndDelShiftTheFieldFromTheCursor) {
    enter();
    s.press(key::kF5);
    s.type("Smxith");
    // Six letters leave the cursor in column 6, and four steps left put it in column 2, on the
    // "x". Del then pulls "ith" one column to the left, and Ins opens a blank at the same place;
    // the cursor stays in column 2 for Del.
    for (int i = 0; i < 4; ++i) s.press(key::kLeft);
    s.press(key::kDel);
    EXPECT_EQ(line(s, 0), "Smith                    ");
    EXPECT_EQ(mark(s), (platform::Position{2, 0}));
    s.press(key::kIns);
    EXPECT_EQ(line(s, 0), "Sm ith                   ");
    // Ins on a full field is refused with the bell: its last character stays.
    s.press(key::kEnter);
    // The 25th character fills field 1 and takes the cursor on to field 2, so Up is needed to
    // return to column 0 of the full field.
    s.type(std::string(25, 'y'));
    s.press(key::kUp);
    // Bells rung so far are taken off first, so the one counted below belongs to Ins.
    s.screen().take_bells();
    s.press(key::kIns);
    EXPECT_EQ(line(s, 1), std::string(25, 'y'));
    EXPECT_EQ(s.screen().take_bells(), 1);
    EXPECT_EQ(mark(s), (platform::Position{0, 1}));
    s.press(key::kEsc);
    s.quit();
    EXPECT_EQ(as_string(s.read_file("ROLODISK.MRT")), card_file({"Sm ith\n" + std::string(25, 'y') + "\n\n\n\n"}));
}

// The keys the editor has no use for type nothing: the function keys, Home,
// End, the page keys and control keys leave the field and the cursor alone.
TEST_F(RolodiskScreen, KeysWithoutAUseInTheEditorTypeNothing) {
    enter();
    s.press(key::kF5);
    s.type("Ann");
    // The last entry is the control code 1, not the digit. F1 opens another module while cards are
    // browsed, so its place in this list also shows that the editor does not let it through.
    for (int k : {key::kF1, key::kF3, key::kF9, key::kF10, key::kHome, key::kEnd, key::kPgUp, key::kPgDn, 1})
        s.press(k);
    EXPECT_EQ(line(s, 0), "Ann                      ") << s.dump();
    EXPECT_EQ(mark(s), (platform::Position{3, 0}));
    s.press(key::kEsc);
    s.quit();
    EXPECT_EQ(as_string(s.read_file("ROLODISK.MRT")), card_file({"Ann\n\n\n\n\n"}));
}

// Each step starts from the card the step before it left, so the order of the table matters. Up on
// the first card and PgDn on the last stay where they are. Case counts for letters: from Baker,
// 'z' goes to Carter but 'Z' stays, and 'c' on Adams does not lead to Carter.
TEST_F(RolodiskScreen, BrowsesAndFindsByLetter) {
    enter(card_file({card("Adams"), card("Baker"), card("Brown"), card("Carter")}));
    struct Step {
        int key;
        const char* shown;
    };
    const Step steps[] = {
        {key::kUp, "Adams"},   {key::kDown, "Baker"}, {'r', "Brown"},    {key::kPgUp, "Baker"},
        {'z', "Carter"},       {key::kPgDn, "Carter"}, {'1', "Carter"},  {key::kEnd, "Carter"},
        {'B', "Baker"},        {'Z', "Baker"},        {key::kHome, "Adams"}, {'c', "Adams"},
    };
    for (const Step& step : steps) {
        s.press(step.key);
        // The name is followed by 25 blanks and cut to 25 characters, which pads it to the width
        // of the window.
        EXPECT_EQ(line(s, 0), (std::string(step.shown) + std::string(25, ' ')).substr(0, 25)) << step.key;
        EXPECT_EQ(line(s, 6), "Rolodisk Function >>     ");
    }
}

TEST_F(RolodiskScreen, OtherModulesKeepTheCurrentCard) {
    enter(card_file({card("Adams"), card("Baker")}));
    s.press(key::kDown);
    const std::pair<int, int> switches[] = {{key::kEsc, 0}, {key::kF1, 1}, {key::kF2, 2}, {key::kF4, 4}};
    // Each round leaves with one key and returns with F3. Baker is the second card, so a screen
    // that went back to the first card on return would show Adams and fail.
    for (auto [k, module] : switches) {
        s.press(k);
        EXPECT_EQ(console::number_of(s.organiser().console().current_module()), module) << k;
        EXPECT_EQ(s.attr(kWindowCol, kWindowRow), kRolodiskColour & 0xF0) << k;  // dimmed: black on the Rolodisk's background
        EXPECT_EQ(line(s, 0), "Baker                    ");
        s.press(key::kF3);
        EXPECT_EQ(s.organiser().console().current_module(), console::Module::kRolodisk);
        EXPECT_EQ(line(s, 0), "Baker                    ");
        EXPECT_EQ(line(s, 6), "Rolodisk Function >>     ");
    }
}

TEST_F(RolodiskScreen, DeleteAsksAndShowsThePreviousCard) {
    enter(card_file({card("Adams"), card("Baker"), card("Carter")}));
    s.press(key::kDown);
    s.press(key::kF7);
    EXPECT_EQ(line(s, 6), "Delete (Y/N) >>          ");
    s.press('n');
    EXPECT_EQ(line(s, 0), "Baker                    ");
    const std::pair<int, const char*> deletions[] = {
        {key::kF7, "Adams"},     // Baker goes, the card before it is shown
        {key::kDown, "Carter"},
        {key::kF7, "Adams"},     // the last card goes
        {key::kF7, ""},          // the first and only card goes
        {key::kF7, ""},          // nothing to delete
    };
    for (auto [k, shown] : deletions) {
        s.press(k);
        // The answer is sent after F7 alone; while browsing, a 'y' after Down would be taken as a
        // letter to find.
        if (k == key::kF7) s.press('y');
        EXPECT_EQ(line(s, 0), (std::string(shown) + std::string(25, ' ')).substr(0, 25)) << shown;
    }
    s.quit();
    EXPECT_EQ(s.read_file("ROLODISK.MRT"), (std::vector<std::uint8_t>{0, 0, 0}));
}

TEST_F(RolodiskScreen, ChangeStoresTheEditedCardInItsNewPlace) {
    enter(card_file({card("Adams"), card("Baker"), card("Carter")}));
    s.press(key::kF6);
    EXPECT_EQ(line(s, 0), "Adams                    ");
    EXPECT_EQ(mark(s), (platform::Position{0, 0}));
    // Typing replaces the character under the cursor, so "Adams" becomes "Ddams" and now sorts
    // after Carter. Up therefore leads to Carter.
    s.type("D");
    s.press(key::kEsc);
    EXPECT_EQ(line(s, 0), "Ddams                    ");
    s.press(key::kUp);
    EXPECT_EQ(line(s, 0), "Carter                   ");

    // Blanking every field drops the card; the one after it is shown.
    s.press(key::kF6);
    // Six deletions in column 0 remove the six letters of "Carter", its one filled field.
    for (int i = 0; i < 6; ++i) s.press(key::kDel);
    s.press(key::kEsc);
    EXPECT_EQ(line(s, 0), "Ddams                    ");
    s.quit();
    EXPECT_EQ(as_string(s.read_file("ROLODISK.MRT")), card_file({card("Baker"), card("Ddams")}));
}

// 103 cards of 138 bytes: fewer than 300 bytes stay free even with one taken out.
std::string full_card_file() {
    // A card takes 7 bytes of name, 5 times 26 for a newline and 25 letters, and a NUL, 138 in
    // all; 103 of them make 14214. The two checks below tie this to the capacity: it must hold the
    // 14217 bytes of the finished file and be less than 14377. If the capacity changes, they fail
    // here rather than leave the tests with a store that is not full.
    const std::size_t capacity = shell::Organiser::kNotepadCapacity * 2 / 3;
    std::string file;
    for (int i = 0; i < 103; ++i) {
        char name[8];
        std::snprintf(name, sizeof name, "Card%03d", i);
        file += name;
        for (int f = 0; f < 5; ++f) file += "\n" + std::string(25, 'f');
        file += '\0';
    }
    const std::size_t used = file.size() + 1;
    EXPECT_GT(used - 138, capacity - 300);
    EXPECT_LE(used + 2, capacity);
    return file + std::string(3, '\0');
}

// The second card is used, so a refusal that fell back to the first card would show Card000. Enter
// dismisses the message, and the card comes back with its old name, without the "X". The saved
// file must equal the one loaded.
TEST_F(RolodiskScreen, AFullStoreRefusesWithoutLosingTheChangedCard) {
    const std::string file = full_card_file();
    enter(file);
    s.press(key::kDown);
    s.press(key::kF6);
    s.type("X");
    s.press(key::kEsc);
    EXPECT_EQ(line(s, 6), "ERROR - Rolodisk FULL    ") << s.dump();
    s.press(key::kEnter);
    EXPECT_EQ(line(s, 0), "Card001                  ");
    EXPECT_EQ(line(s, 6), "Rolodisk Function >>     ");

    // A new card is refused and the card shown before comes back.
    s.press(key::kF5);
    s.type("Newcomer");
    s.press(key::kEsc);
    EXPECT_EQ(line(s, 6), "ERROR - Rolodisk FULL    ");
    s.press(key::kEnter);
    EXPECT_EQ(line(s, 0), "Card001                  ");
    s.quit();
    EXPECT_EQ(as_string(s.read_file("ROLODISK.MRT")), file);
}

// The line drops at different moments while a card is out of the store. An edited or new card is
// stored as if Esc had been pressed, so "zoe" is saved as "Zoe". A blanked card goes back as it
// was, where Esc would have dropped it, and so does a changed card that the full store has just
// refused.
TEST(RolodiskHangUp, PutsBackTheCardOutForChange) {
    struct Case {
        const char* what;
        std::string file;
        std::vector<int> keys;
        std::string saved;  // empty: the file as it was
    };
    const std::string abc = card_file({card("Adams"), card("Baker"), card("Carter")});
    const Case cases[] = {
        {"while it is edited", abc, {key::kF6, 'O'}, card_file({card("Baker"), card("Carter"), card("Odams")})},
        {"when it has been blanked", abc, {key::kF6, key::kDel, key::kDel, key::kDel, key::kDel, key::kDel}, ""},
        {"while the full message waits", full_card_file(), {key::kF6, 'X', key::kEsc}, ""},
        {"with a card being added", abc, {key::kF5, 'z', 'o', 'e'}, card_file({card("Adams"), card("Baker"), card("Carter"), card("Zoe")})},
    };
    for (const Case& c : cases) {
        Harness s;
        s.write_file("ROLODISK.MRT", c.file);
        s.write_readable_config();
        s.start_at_menu();
        s.press(key::kF3);
        for (int k : c.keys) s.press(k);
        s.platform().hang_up();
        s.settle();
        s.quit();
        EXPECT_TRUE(s.finished()) << c.what;
        EXPECT_EQ(as_string(s.read_file("ROLODISK.MRT")), c.saved.empty() ? c.file : c.saved) << c.what;
    }
}

TEST_F(RolodiskScreen, FullListingPrintsPagesOfEightCards) {
    // The names run from Name10 to Name26; with two digits throughout, their alphabetical order is
    // also their numerical order, which the expected text relies on.
    std::string file = std::string("Name10\n1 Elm\n\n\n\n") + '\0';  // one card with a second line
    for (int i = 1; i < 17; ++i) file += card("Name" + std::to_string(10 + i)) + '\0';
    enter(file + std::string(3, '\0'));
    // Moves off the first card, so that finding Name10 shown after the listing proves that the
    // listing went back to it.
    s.press(key::kDown);
    s.press(key::kF8);
    EXPECT_EQ(line(s, 6), "Full or Partial List >>  ");
    s.press('f');

    std::string expected;
    for (int i = 0; i < 17; ++i) {
        // 17 cards make pages of 8, 8 and 1. Headings come at cards 0, 8 and 16, numbered 1, 2 and
        // 3, with a form feed before the second and third.
        if (i % 8 == 0) {
            if (i > 0) expected += '\f';
            expected += "The Kelm Rolodisk Listing\r\n  Printed on 03/15/85 - Page " + std::to_string(i / 8 + 1) + "\r\n\r\n";
        }
        expected += "\r\nName" + std::to_string(10 + i) + (i == 0 ? "\r\n1 Elm" : "\r\n") + "\r\n\r\n\r\n\r\n\r\n";
    }
    EXPECT_EQ(s.printed(), expected);
    // Afterwards the first card is current again.
    EXPECT_EQ(line(s, 0), "Name10                   ");
    EXPECT_EQ(line(s, 6), "Rolodisk Function >>     ");
}

TEST_F(RolodiskScreen, PartialListingPrintsTheShownCard) {
    enter(card_file({card("Adams"), "Baker\n12 High St\n\n\n\n555-1234"}));
    s.press(key::kDown);
    s.press(key::kF8);
    s.press('p');
    // No heading is printed. A line end comes before the card and one more follows its six lines.
    EXPECT_EQ(s.printed(), "\r\nBaker\r\n12 High St\r\n\r\n\r\n\r\n555-1234\r\n\r\n");
    EXPECT_EQ(line(s, 0), "Baker                    ");
}

TEST_F(RolodiskScreen, PartialListingOfAnEmptyStorePrintsThreeLineEnds) {
    enter();
    s.press(key::kF8);
    s.press(key::kEnter);
    EXPECT_EQ(s.printed(), "\r\n\r\n\r\n");
}

TEST_F(RolodiskScreen, ControlCharactersInACardStayInTheWindow) {
    // The literal is split after \x07 because a hex escape takes in as many hex digits as follow,
    // and the "e" of "er" is one. The text left of the window is read before F3, so a carriage
    // return or backspace acted on instead of shown would be noticed there.
    s.write_file("ROLODISK.MRT", card_file({"Ca\rr\bt\x07" "er\n\x01"}));
    s.write_readable_config();
    s.start_at_menu();
    const std::string left_of_window = s.text(0, 16, 40);
    s.press(key::kF3);
    EXPECT_EQ(line(s, 0), std::string("Ca\rr\bt\x07" "er") + std::string(16, ' '));
    EXPECT_EQ(s.text(0, 16, 40), left_of_window);
    s.press(key::kF6);
    s.press(key::kRight);
    s.press(key::kRight);
    EXPECT_EQ(mark(s), (platform::Position{2, 0}));  // the mark shows on a control character too
    s.press(key::kEsc);
    EXPECT_EQ(line(s, 1), "\x01" + std::string(24, ' '));
}

}  // namespace
}  // namespace kelm::test
