// SPDX-License-Identifier: MIT
// The Note Pad screen as the user types into it: the window, the cursor mark,
// the keys of the editor, named notepads, a full notepad, and the saved file.
#include <gtest/gtest.h>

#include "screens/notepad/notepad_fixture.h"

namespace kelm::test {
namespace {

using Lines = std::vector<std::string>;

// Quitting straight from the editor must store the line still being edited, without a cursor key
// or Esc to put it back first.
TEST(NotePadScreen, TypingOverwritesAndTheFileHoldsTheText) {
    NotePadRun n({"abcdef", "second"});
    n.enter();
    EXPECT_EQ(n.s.text(40, 24, 39), "F5-InsLn  F6-DelLn  F7-Copy   F8-List  ");
    EXPECT_EQ(n.rows(0, 2), (Lines{"abcdef", "second", ""})) << n.s.dump();
    EXPECT_TRUE(n.marked(0, 0));
    n.s.type("XY");
    EXPECT_EQ(n.row(0), "XYcdef");
    EXPECT_TRUE(n.marked(2, 0));
    EXPECT_EQ(n.s.attr(41, 0), kNotePadColour);
    n.s.type("   ");  // trailing blanks are not stored
    n.s.quit();
    // The blanks replace c, d and e just as letters would. As f still stands behind them, they are
    // part of the text and the f keeps its column.
    std::vector<std::uint8_t> expected = notepad_file({"XY   f", "second"});
    EXPECT_EQ(n.s.read_file("NOTES.NP"), expected);
}

TEST(NotePadScreen, EmptyNotepadSavesThreeBytes) {
    NotePadRun n;
    n.enter();
    n.s.press(key::kEsc);
    EXPECT_EQ(n.s.text(0, 21, 28), "Select Function 1 thru 4 >> ");
    n.s.quit();
    // A blank edit line alone is not stored.
    EXPECT_EQ(n.s.read_file("NOTES.NP"), (std::vector<std::uint8_t>{0, 0, 0}));
    // This run goes from the menu straight to the exit without opening the Note Pad, and it must
    // end with the same three zero bytes on disk.
    NotePadRun fresh;
    fresh.s.start_at_menu();
    fresh.s.quit();
    EXPECT_EQ(fresh.s.read_file("NOTES.NP"), (std::vector<std::uint8_t>{0, 0, 0}));
}

TEST(NotePadScreen, FortyColumnsUseTheSecondPage) {
    NotePadRun n({"forty"}, 40);
    n.enter();
    EXPECT_EQ(n.s.screen().shown_page(), 1);
    EXPECT_EQ(n.row(0), "forty");
    n.s.press(key::kRight);
    n.s.type("Q");
    EXPECT_EQ(n.row(0), "fQrty");
    EXPECT_TRUE(n.marked(2, 0));
    n.s.quit();
    EXPECT_EQ(n.saved_lines(), (Lines{"fQrty"}));
}

TEST(NotePadScreen, LetterAtTheRightEdgeCarriesItsWord) {
    // rows are the window rows 0 to 2 after typing over the line "x"; col and row say where the
    // cursor mark must then stand.
    struct Case {
        const char* what;
        std::string typed;
        Lines rows;
        int col, row;
    } cases[] = {
        {"word after the blank in column 30", std::string(30, 'a') + " bcdefghij",
         {std::string(30, 'a'), "bcdefghij", "below"}, 9, 1},
        {"digit into column 39", std::string(39, 'a') + "1", {std::string(39, 'a') + "1", "below", ""}, 0, 1},
        {"blank into column 39", std::string(39, 'a') + " ", {std::string(39, 'a'), "below", ""}, 0, 1},
        {"no blank in columns 25 to 38", std::string(24, 'a') + " " + std::string(15, 'b'),
         {std::string(24, 'a') + " " + std::string(15, 'b'), "below", ""}, 0, 1},
    };
    // In the first case the blank is in column 30 and the nine letters fill columns 31 to 39. The
    // j in column 39 moves the word to a new line and the cursor goes to column 9. In the other
    // cases the line stays whole and the cursor goes to column 0 of "below", with no line put in
    // between.
    for (const Case& c : cases) {
        NotePadRun n({"x", "below"});
        n.enter();
        n.s.type(c.typed);
        EXPECT_EQ(n.rows(0, 2), c.rows) << c.what;
        EXPECT_TRUE(n.marked(c.col, c.row)) << c.what << "\n" << n.s.dump();
        n.s.quit();
        // Rows past the end of the text read as empty strings but are not lines of the notepad, so
        // they are taken out before the comparison with the file.
        Lines saved = c.rows;
        saved.erase(std::remove(saved.begin(), saved.end(), ""), saved.end());
        EXPECT_EQ(n.saved_lines(), saved) << c.what;
    }
}

TEST(NotePadScreen, CarryOnTheLastRowScrollsTheWindow) {
    NotePadRun n(numbered_lines(20));
    n.enter();
    for (int i = 0; i < 14; ++i) n.s.press(key::kDown);
    // The blank is in column 35 and "word" fills columns 36 to 39, so its last letter starts the
    // carry. The new line needs a row below the last one, and the window moves down by one to make
    // it.
    n.s.type(std::string(35, 'k') + " word");
    EXPECT_EQ(n.row(0), "line02");
    EXPECT_EQ(n.row(13), std::string(35, 'k'));
    EXPECT_EQ(n.row(14), "word");
    EXPECT_TRUE(n.marked(4, 14));
}

// Tab goes to the next multiple of 5 and no further than 35; from 35 or beyond it stays. Left and
// Right wrap round within the line, and Backspace moves like Left without erasing.
TEST(NotePadScreen, CursorKeysMoveWithinTheLine) {
    struct Case {
        int rights;  // Right presses from column 0
        int key;
        int col;
    } cases[] = {
        {0, key::kTab, 5}, {4, key::kTab, 5}, {30, key::kTab, 35}, {34, key::kTab, 35},
        {35, key::kTab, 35}, {39, key::kTab, 39}, {0, key::kLeft, 39}, {0, key::kBackspace, 39},
        {39, key::kRight, 0}, {7, key::kBackspace, 6},
    };
    NotePadRun n({"text stays as it is"});
    n.enter();
    for (const Case& c : cases) {
        // Enter goes to column 0 of the next line and Up keeps the column, so each case starts
        // from column 0 of the first line wherever the last one ended.
        n.s.press(key::kEnter);
        n.s.press(key::kUp);
        for (int i = 0; i < c.rights; ++i) n.s.press(key::kRight);
        n.s.press(c.key);
        EXPECT_TRUE(n.marked(c.col, 0)) << "key " << c.key << " from column " << c.rights;
    }
    EXPECT_EQ(n.row(0), "text stays as it is");
}

TEST(NotePadScreen, UpAndDownStopAtTheFirstLineAndOpenOneAfterTheLast) {
    NotePadRun n({"one", "two"});
    n.enter();
    n.s.press(key::kUp);
    EXPECT_TRUE(n.marked(0, 0));
    // Down keeps column 2. The next Enter goes past the last line and opens a blank one there.
    n.s.press({key::kRight, key::kRight, key::kDown});
    EXPECT_TRUE(n.marked(2, 1));
    n.s.press(key::kEnter);  // column 0 of the next line; nothing split
    EXPECT_TRUE(n.marked(0, 2));
    EXPECT_EQ(n.rows(0, 2), (Lines{"one", "two", ""}));
    n.s.type("new");
    // Moving off the new line stores it, so at the exit it is no longer the line being edited and
    // must come from the stored text.
    n.s.press(key::kUp);
    n.s.quit();
    EXPECT_EQ(n.saved_lines(), (Lines{"one", "two", "new"}));
}

TEST(NotePadScreen, MovingPastTheWindowScrollsByOneLine) {
    NotePadRun n(numbered_lines(20));
    n.enter();
    for (int i = 0; i < 14; ++i) n.s.press(key::kDown);
    EXPECT_TRUE(n.marked(0, 14));
    // The cursor is already on the last of the 15 rows, so this fifteenth Down moves the text
    // instead of the mark.
    n.s.press(key::kDown);
    EXPECT_EQ(n.row(0), "line02");
    EXPECT_EQ(n.row(14), "line16");
    EXPECT_TRUE(n.marked(0, 14));
    // Fourteen presses bring the mark up to row 0 and the fifteenth scrolls line01 back in.
    for (int i = 0; i < 15; ++i) n.s.press(key::kUp);
    EXPECT_EQ(n.row(0), "line01");
    EXPECT_EQ(n.row(14), "line15");
    EXPECT_TRUE(n.marked(0, 0));
    EXPECT_EQ(n.row(15), kFrameRow);  // the frame line is left alone
}

TEST(NotePadScreen, InsertAndDeleteLines) {
    NotePadRun n({"a", "b", "c"});
    n.enter();
    // F5 opens a blank line above the cursor's line and puts the cursor on it in column 0. F6
    // further down closes the gap and keeps the column, here 3.
    n.s.press({key::kDown, key::kF5});
    EXPECT_EQ(n.rows(0, 4), (Lines{"a", "", "b", "c", ""}));
    EXPECT_TRUE(n.marked(0, 1));
    n.s.type("new");
    n.s.press({key::kDown, key::kF6});
    EXPECT_EQ(n.rows(0, 3), (Lines{"a", "new", "c", ""}));
    EXPECT_TRUE(n.marked(3, 2));
    n.s.press({key::kF6, key::kF6});  // the last line, then the blank after it
    EXPECT_EQ(n.rows(0, 3), (Lines{"a", "new", "", ""}));
    n.s.press(key::kUp);
    n.s.quit();
    // The blank line left under "new" counts as a line once the cursor has moved off it, and a
    // blank line is saved as a single blank.
    EXPECT_EQ(n.saved_lines(), (Lines{"a", "new", " "}));
}

TEST(NotePadScreen, InsertAndDeleteOnTheLastRowRedrawOnlyIt) {
    NotePadRun n(numbered_lines(20));
    n.enter();
    for (int i = 0; i < 14; ++i) n.s.press(key::kDown);
    // On the last row F5 pushes line15 out of the window, so only this row changes. The first F6
    // removes the blank and brings line15 back, the second deletes line15 and line16 moves up.
    n.s.press(key::kF5);
    EXPECT_EQ(n.row(13), "line14");
    EXPECT_EQ(n.row(14), "");
    n.s.press(key::kF6);
    EXPECT_EQ(n.row(14), "line15");
    n.s.press(key::kF6);
    EXPECT_EQ(n.row(13), "line14");
    EXPECT_EQ(n.row(14), "line16");
}

TEST(NotePadScreen, InsertAndDeleteACharacter) {
    NotePadRun n({"abcdef"});
    n.enter();
    n.s.press({key::kRight, key::kRight, key::kIns});
    EXPECT_EQ(n.row(0), "ab cdef");
    EXPECT_TRUE(n.marked(2, 0));
    // Ins left the cursor on the new blank, so the first Del removes that blank and the second the
    // c.
    n.s.press({key::kDel, key::kDel});
    EXPECT_EQ(n.row(0), "abdef");
    n.s.type("Z");
    EXPECT_EQ(n.row(0), "abZef");
}

// Ins on a line that reaches column 39 is refused with the bell, wherever the
// cursor stands: the last character is not lost.
TEST(NotePadScreen, InsertOnAFullLineRingsAndKeepsIt) {
    // 10 + 29 + 1 = 40 characters, which puts the Z in column 39, where an insertion would push it
    // off the line.
    const std::string full = "abcdefghij" + std::string(29, '.') + "Z";
    NotePadRun n({full});
    n.enter();
    for (const int col : {5, 39}) {
        while (!n.marked(col, 0)) n.s.press(key::kRight);
        // Taking the bells here empties the count, so the check after Ins sees the ring of that
        // key alone.
        n.s.screen().take_bells();
        n.s.press(key::kIns);
        EXPECT_EQ(n.row(0), full) << "Ins at column " << col;
        EXPECT_EQ(n.s.screen().take_bells(), 1) << "Ins at column " << col;
    }
    n.s.quit();
    EXPECT_EQ(n.saved_lines(), (Lines{full}));
}

// A key without a use here (F9) or a control key types nothing.
TEST(NotePadScreen, KeysWithoutAUseTypeNothing) {
    NotePadRun n({"abc"});
    n.enter();
    // 1 and 31 are control codes, below the blank at 32, where the printable characters begin.
    n.s.press({key::kF9, 1, 31});
    EXPECT_EQ(n.row(0), "abc");
    EXPECT_TRUE(n.marked(0, 0));
    n.s.quit();
    EXPECT_EQ(n.saved_lines(), (Lines{"abc"}));
}

TEST(NotePadScreen, PageKeysMoveFourteenLines) {
    NotePadRun n(numbered_lines(40));
    n.enter();
    // Two pages of 14 take the top line from 1 to 15 to 29. The cursor is then put on row 3,
    // column 1, to show that PgUp keeps its place in the window while there is still text above.
    n.s.press({key::kPgDn, key::kPgDn, key::kDown, key::kDown, key::kDown, key::kRight});
    EXPECT_EQ(n.row(0), "line29");
    EXPECT_TRUE(n.marked(1, 3));
    n.s.press(key::kPgUp);  // 28 lines above the window: back by 14
    EXPECT_EQ(n.row(0), "line15");
    EXPECT_TRUE(n.marked(1, 3));
    n.s.press(key::kPgUp);  // exactly 14 above
    EXPECT_EQ(n.row(0), "line01");
    EXPECT_TRUE(n.marked(1, 3));
    n.s.press(key::kPgUp);  // none above: to the first line and column
    EXPECT_TRUE(n.marked(0, 0));
    n.s.press(key::kPgUp);
    EXPECT_TRUE(n.marked(0, 0));
}

TEST(NotePadScreen, PageDownStopsOnTheLastLine) {
    NotePadRun n(numbered_lines(10));
    n.enter();
    // From the third of ten lines there are fewer than 14 to go, so the last line becomes the top
    // row and the cursor stands on it in column 0.
    n.s.press({key::kDown, key::kDown, key::kPgDn});
    EXPECT_EQ(n.rows(0, 1), (Lines{"line10", ""}));
    EXPECT_TRUE(n.marked(0, 0));
}

TEST(NotePadScreen, HomeAndEndKeepTheColumn) {
    NotePadRun n(numbered_lines(30));
    n.enter();
    // End makes the last line the top row and not the bottom one, and the cursor goes to row 0 but
    // stays in column 2.
    n.s.press({key::kDown, key::kRight, key::kRight, key::kEnd});
    EXPECT_EQ(n.rows(0, 1), (Lines{"line30", ""}));
    EXPECT_TRUE(n.marked(2, 0));
    n.s.press(key::kHome);
    EXPECT_EQ(n.row(0), "line01");
    EXPECT_EQ(n.row(14), "line15");
    EXPECT_TRUE(n.marked(2, 0));
}

TEST(NotePadScreen, PlaceIsKeptWhileAnotherModuleIsUsed) {
    NotePadRun n(numbered_lines(30));
    n.enter();
    n.s.press({key::kPgDn, key::kDown, key::kRight});
    n.s.type("X");
    // F4 goes to the Calculator and F2 comes back. The edited line, the top line of the window and
    // the cursor all have to survive the trip.
    n.s.press({key::kF4, key::kF2});
    EXPECT_EQ(n.row(0), "line15");
    EXPECT_EQ(n.row(1), "lXne16");
    EXPECT_TRUE(n.marked(2, 1));
}

TEST(NotePadScreen, CopyOfAnEmptyCardIsSixBlankLines) {
    NotePadRun n({"after"});
    n.enter();
    // No card file has been written, so there is no card to copy. Six lines still go in above the
    // cursor's line, one for each field of a card, and each is saved as a single blank.
    n.s.press(key::kF7);
    EXPECT_EQ(n.rows(0, 6), (Lines{"", "", "", "", "", "", "after"}));
    EXPECT_TRUE(n.marked(0, 0));
    n.s.quit();
    EXPECT_EQ(n.saved_lines(), (Lines{" ", " ", " ", " ", " ", " ", "after"}));
}

TEST(NotePadScreen, CopyCardPutsTheNameThenIndentedFields) {
    NotePadRun n({"one", "two"});
    // The fields are parted by line feeds: the name, four lines of which two are empty, and the
    // number. The length 41 covers the zero bytes at the end, the literal's own terminator
    // included.
    n.s.write_file("ROLODISK.MRT", std::string_view("Baker, Ann\n1 High St\nTown\n\n\n555-1234\0\0\0\0", 41));
    n.enter();
    // The card goes in above "two", where the cursor stands, and the cursor moves to its first
    // line, the name.
    n.s.press({key::kDown, key::kF7});
    EXPECT_EQ(n.rows(0, 8), (Lines{"one", "Baker, Ann", " 1 High St", " Town", "", "", " 555-1234", "two", ""}))
        << n.s.dump();
    EXPECT_TRUE(n.marked(0, 1));
}

TEST(NotePadScreen, NamedNotepadsAreSavedAndLoaded) {
    NotePadRun n({"in notes"});
    n.s.write_file("work.NP", notepad_file({"in work"}));
    n.enter();
    n.s.type("X");
    // Inside the Note Pad F2 asks for another notepad, while from other modules it opens this
    // screen. The ending typed is replaced: work.txt opens work.NP.
    n.s.press(key::kF2);
    EXPECT_EQ(n.row(15), "Notepad name (NOTES   NP ) >>");
    n.s.type("work.txt");
    n.s.press(key::kEnter);
    // The old notepad is on disk at once.
    EXPECT_EQ(n.s.read_file("NOTES.NP"), notepad_file({"Xn notes"}));
    EXPECT_EQ(n.row(0), "in work");
    EXPECT_TRUE(n.marked(0, 0));
    EXPECT_EQ(n.row(15), kFrameRow);
    n.s.type("Y");
    n.s.press(key::kF2);
    // A name of blanks alone is not the same as no name: it opens a new notepad kept in _.NP.
    n.s.type(" ");  // an empty name part
    n.s.press(key::kEnter);
    EXPECT_EQ(n.saved_lines("work.NP"), (Lines{"Yn work"}));
    EXPECT_EQ(n.row(0), "");
    n.s.type("Z");
    n.s.quit();
    EXPECT_EQ(n.saved_lines("_.NP"), (Lines{"Z"}));
}

TEST(NotePadScreen, EmptyNotepadNameKeepsTheLineBeingEdited) {
    NotePadRun n({"one", "two"});
    n.enter();
    n.s.type("X");
    n.s.press(key::kF2);
    n.s.press(key::kEsc);  // cancels the field
    EXPECT_EQ(n.row(15), kFrameRow);
    EXPECT_EQ(n.rows(0, 1), (Lines{"Xne", "two"}));
    // Enter without a name is taken like Esc: the same notepad stays open. The Y lands in column
    // 1, behind the X, so the cursor has not moved either.
    n.s.press(key::kF2);
    n.s.press(key::kEnter);
    n.s.type("Y");
    n.s.quit();
    EXPECT_EQ(n.saved_lines(), (Lines{"XYe", "two"}));
}

// 460 lines of 40 characters and one of 9: 18871 bytes of a 21500-byte buffer,
// 2629 free, fewer than an eighth.
Lines almost_full_lines() {
    // A line costs its text and one closing byte: 460 x 41 + 10 = 18870, and one more byte ends
    // the text. An eighth of 21500 is 2687.5, so 2629 free is below the mark.
    Lines lines(460, std::string(40, 'f'));
    lines.push_back("shortline");
    return lines;
}

TEST(NotePadScreen, AlmostFullWarnsUntilADeletionMakesRoom) {
    NotePadRun n(almost_full_lines());
    n.enter();
    n.s.press(key::kDown);
    EXPECT_EQ(n.row(15), "Notepad Almost Full! - Delete Waste");
    n.s.press(key::kF6);
    EXPECT_EQ(n.row(15), kFrameRow);
}

// A notepad with 150 bytes free: every store is refused.
Lines full_lines() {
    // 520 x 41 + 29 + 1 = 21350, which leaves the 150 bytes free.
    Lines lines(520, std::string(40, 'f'));
    lines.push_back(std::string(28, 'f'));
    return lines;
}

TEST(NotePadScreen, FullNotepadRefusesWithoutLosingTheLine) {
    NotePadRun n(full_lines());
    n.enter();
    n.s.type("KEEP");
    // These keys would all store the edited line first. Each refusal must leave the cursor, the
    // text and the line as they were, which is why one run can try them one after another.
    for (int k : {key::kDown, key::kEnter, key::kUp, key::kPgDn, key::kPgUp, key::kHome, key::kEnd, key::kF5, key::kF7}) {
        n.s.press(k);
        EXPECT_EQ(n.row(15), "Notepad FULL!") << "key " << k;
        EXPECT_EQ(n.row(0), "KEEP" + std::string(36, 'f')) << "key " << k;
        EXPECT_EQ(n.row(1), std::string(40, 'f')) << "key " << k;
    }
    EXPECT_TRUE(n.marked(0, 0));
    // Leaving still works: the line goes into the reserve.
    n.s.press(key::kEsc);
    EXPECT_EQ(n.s.text(0, 21, 28), "Select Function 1 thru 4 >> ");
    n.s.quit();
    const Lines saved = n.saved_lines();
    // The 520 long lines and the shorter last one must all be there; the assertion also guards the
    // index 0 below.
    ASSERT_EQ(saved.size(), 521u);
    EXPECT_EQ(saved[0], "KEEP" + std::string(36, 'f'));
}

// A notepad filled to the end of its reserve: the line taken out may grow
// only as far as it can go back whole, and every leaving key still works.
TEST(NotePadScreen, ALineLengthenedInAFullNotepadNeverTrapsTheUser) {
    // With a closing byte for each line this is 6 + 523 x 41 + 7 = 21456, and the three bytes that
    // end a file make 21459, which is 21500 - 41.
    Lines lines(523, std::string(40, 'f'));
    lines.insert(lines.begin(), "short");
    lines.push_back(std::string(6, 'f'));
    ASSERT_EQ(notepad_file(lines).size(), 21500u - 41) << "text end at the end of the reserve";
    for (int leave : {key::kEsc, key::kF1, key::kF3, key::kF4, key::kF10}) {
        NotePadRun n(lines);
        n.enter();
        // End and Home put the short line back and take it out again before it grows.
        n.s.press(key::kEnd);
        n.s.press(key::kHome);
        // Growing from 5 to 40 characters adds 35 bytes: 21459 + 35 = 21494, still within 21500.
        n.s.type(std::string(40, 'L'));
        EXPECT_EQ(n.row(0), std::string(40, 'L')) << n.s.dump();
        n.s.press(leave);
        if (leave == key::kF10) {  // help, then back to the Note Pad and out
            n.s.press(key::kEsc);
            n.s.press(key::kEsc);
        }
        EXPECT_NE(n.s.organiser().console().current_module(), console::Module::kNotePad) << "key " << leave;
        n.s.quit();
        Lines expected = lines;
        expected.front() = std::string(40, 'L');
        EXPECT_EQ(n.saved_lines(), expected) << "key " << leave;
    }
}

TEST(NotePadScreen, ALineCannotGrowPastWhatTheFileCanHold) {
    // Here the sum is 6 + 523 x 41 + 40 + 8 + 3 = 21500, so the first line may be typed over but
    // cannot get longer than its five characters. The f is refused and the g with it.
    Lines lines(523, std::string(40, 'f'));
    lines.insert(lines.begin(), "short");
    lines.push_back(std::string(39, 'f'));
    lines.push_back(std::string(7, 'f'));
    ASSERT_EQ(notepad_file(lines).size(), 21500u) << "the buffer filled to its last byte";
    NotePadRun n(lines);
    n.enter();
    n.s.type("abcdefg");
    EXPECT_EQ(n.row(0), "abcde");
    EXPECT_EQ(n.row(15), "Notepad FULL!");
    n.s.press(key::kEsc);
    EXPECT_EQ(n.s.text(0, 21, 28), "Select Function 1 thru 4 >> ");
    n.s.quit();
    lines.front() = "abcde";
    EXPECT_EQ(n.saved_lines(), lines);
}

TEST(NotePadScreen, HangUpStoresTheLineBeingEdited) {
    NotePadRun n({"one", "two"});
    n.enter();
    n.s.press(key::kDown);
    n.s.type("changed");
    // No key leaves the screen here: the hang-up alone must end the run and store the line.
    // settle() comes before the checks so that the organiser can finish.
    n.s.platform().hang_up();
    n.s.settle();
    EXPECT_TRUE(n.s.finished());
    EXPECT_EQ(n.saved_lines(), (Lines{"one", "changed"}));
}

TEST(NotePadScreen, DamagedFileOpensAndSavesSound) {
    NotePadRun n;
    // 30000 bytes without a single zero are more than the 21500-byte buffer holds and contain no
    // line end, so the text has to be cut and split into lines of 40.
    n.s.write_file("NOTES.NP", std::vector<std::uint8_t>(30000, 'g'));
    n.enter({.after = 1});
    EXPECT_EQ(n.row(0), std::string(40, 'g'));
    // End and Down open a new line after the last one, which shows that a cut file still has room
    // to work in.
    n.s.press(key::kEnd);
    n.s.press(key::kDown);
    n.s.type("room to work");
    n.s.quit();
    const std::vector<std::uint8_t> file = n.s.read_file("NOTES.NP");
    ASSERT_LE(file.size(), 21500u);
    const Lines saved = n.saved_lines();
    EXPECT_EQ(saved.back(), "room to work");
    // A saved file ends with three bytes after its last line, the same three that make up an empty
    // notepad. The first of them must be 0.
    EXPECT_EQ(file[file.size() - 3], 0);
}

}  // namespace
}  // namespace kelm::test
