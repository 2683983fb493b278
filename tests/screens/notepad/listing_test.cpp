// SPDX-License-Identifier: MIT
// F8 of the Note Pad: the paged print of the whole notepad, the plain print of
// a marked range, and the expanded print that joins lines into paragraphs.
#include <gtest/gtest.h>

#include "screens/notepad/notepad_fixture.h"

namespace kelm::test {
namespace {

using Lines = std::vector<std::string>;

// The date has to agree with the day the run is started on. The heading ends with an empty line,
// so the text of a page starts on its fourth line.
std::string heading(int page) {
    return "The Kelm Notepad Listing\r\n  Printed on 03/15/85 - Page " + std::to_string(page) + "\r\n\r\n";
}

TEST(NotePadListing, PagedPrintHasFiftyFiveLinesAPage) {
    // 56 lines are the fewest that need a second page.
    NotePadRun n(numbered_lines(56));
    n.enter();
    n.s.press(key::kF8);
    EXPECT_EQ(n.row(15), "Full or Partial Print >>");
    // Only the module's and the function's legends show while it runs.
    EXPECT_EQ(n.s.text(0, 24, 80), std::string(10, ' ') + "F2-NOTES " + std::string(51, ' ') + "F8-List  " + " ");
    // F8's legend starts at column 70 (10 + 9 + 51) and is highlighted while its function runs.
    EXPECT_EQ(n.s.attr(70, 24), kHighlight);
    n.s.type("f");
    EXPECT_EQ(n.row(15), "Expanded Print (Y/N) >>");
    n.s.type("n");
    std::string expected = heading(1);
    for (int i = 1; i <= 55; ++i) expected += numbered_lines(56)[i - 1] + "\r\n";
    // The form feed stands between pages: none comes before the first heading or after the last
    // line.
    expected += "\f" + heading(2) + "line56\r\n";
    EXPECT_EQ(n.s.printed(), expected);
    // The screen is entered afresh: frame, legends and the cursor are back.
    EXPECT_EQ(n.row(15), kFrameRow);
    EXPECT_EQ(n.s.text(40, 24, 39), "F5-InsLn  F6-DelLn  F7-Copy   F8-List  ");
    EXPECT_TRUE(n.marked(0, 0));
    EXPECT_EQ(n.row(0), "line01");
}

// Lines are joined with one blank after a word, two after a comma and three after a period that
// more text follows. A blank line ends the paragraph and prints as the bare margin of five blanks.
TEST(NotePadListing, ExpandedPrintJoinsLinesIntoParagraphs) {
    struct Case {
        const char* what;
        Lines lines;
        std::string printed;
    } cases[] = {
        {"a letter", {"Dear Sir,", "thank you.", " ", "Yours"},
         "\r\n     Dear Sir,  thank you.  \r\n     \r\n     Yours\r\n"},
        {"a word reaching column 70 goes to the next line; a leading blank starts a paragraph",
         {"w1xxxxxxx w2xxxxxxx w3xxxxxxx w4xxxxxxx", "w5xxxxxxx w6xxxxxxx w7xxxxxxx w8xxxxxxx", " indented  para"},
         "\r\n     w1xxxxxxx w2xxxxxxx w3xxxxxxx w4xxxxxxx w5xxxxxxx w6xxxxxxx w7xxxxxxx \r\n     w8xxxxxxx"
         "\r\n      indented  para\r\n"},
        {"a line ending in a word, a comma, a period", {"end", "comma,", "period.", "next"},
         "\r\n     end comma,  period.   next\r\n"},
    };
    // In the second case seven words of nine letters, each with its blank, fill the 70 columns
    // after the margin, so w8 starts a new line. The leading blank of the last line is printed
    // behind the margin, making six.
    for (const Case& c : cases) {
        NotePadRun n(c.lines);
        n.enter();
        n.s.press(key::kF8);
        // Both questions are answered in one go and in capitals: F for the full print, Y for the
        // expanded one.
        n.s.type("FY");
        EXPECT_EQ(n.s.printed(), c.printed) << c.what;
    }
}

// The line the cursor is on when F8 and p are pressed is the mark, and the second F8 sets the
// other end. Both ends are printed, from the upper to the lower, and the margin stands before the
// first line alone. There is no page heading.
TEST(NotePadListing, PartialPrintTakesTheMarkedRangeEitherWay) {
    struct Case {
        const char* what;
        int start_downs;
        std::vector<int> moves;
        std::string printed;
    } cases[] = {
        {"mark above the cursor", 2, {key::kDown, key::kDown}, "\r\n     line03\r\nline04\r\nline05\r\n"},
        {"mark below the cursor", 4, {key::kUp, key::kUp}, "\r\n     line03\r\nline04\r\nline05\r\n"},
        {"mark on the cursor line", 2, {}, "\r\n     line03\r\n"},
        {"keys other than the moves are ignored", 2, {'x', key::kF5, key::kDown}, "\r\n     line03\r\nline04\r\n"},
        {"past a page", 0, {key::kPgDn, key::kUp}, [] {
             std::string s = "\r\n     line01\r\n";
             for (int i = 2; i <= 14; ++i) s += numbered_lines(14)[i - 1] + "\r\n";
             return s;
         }()},
    };
    // In the last case PgDn goes from line01 to line15 and Up to line14, so 14 lines are printed.
    for (const Case& c : cases) {
        NotePadRun n(numbered_lines(20));
        n.enter();
        for (int i = 0; i < c.start_downs; ++i) n.s.press(key::kDown);
        n.s.press(key::kF8);
        n.s.type("p");
        EXPECT_EQ(n.row(15), "Move to end of list, then press F8.") << c.what;
        for (int k : c.moves) n.s.press(k);
        n.s.press(key::kF8);
        n.s.type("N");
        EXPECT_EQ(n.s.printed(), c.printed) << c.what;
        n.s.quit();
        // The notepad must be unchanged: F5, which inserts a line in the editor, does nothing
        // while the end is being chosen.
        EXPECT_EQ(n.saved_lines(), numbered_lines(20)) << c.what;
    }
}

TEST(NotePadListing, PartialExpandedPrintOfARange) {
    NotePadRun n({"skipped", "Dear Sir,", "thank you.", "also skipped"});
    n.enter();
    // Letters and function keys go in one list, as press() takes key codes. The range runs from
    // the second line to the third, and the lines around it must not appear.
    n.s.press({key::kDown, key::kF8, 'P', key::kDown, key::kF8, 'Y'});
    EXPECT_EQ(n.s.printed(), "\r\n     Dear Sir,  thank you.  \r\n");
}

TEST(NotePadListing, AnEmptyNotepadPrintsNothingAndStaysEmpty) {
    NotePadRun n;
    n.enter();
    n.s.press(key::kF8);
    n.s.type("fn");
    // Not even the page heading is printed when there are no lines.
    EXPECT_EQ(n.s.printed(), "");
    n.s.quit();
    EXPECT_EQ(n.s.read_file("NOTES.NP"), (std::vector<std::uint8_t>{0, 0, 0}));
}

TEST(NotePadListing, CancelledListingPrintsNothingAndKeepsTheLine) {
    // The two ways out: a key other than F or P at the first question, and Esc while the end of
    // the range is being chosen.
    for (std::vector<int> keys : {std::vector<int>{'x'}, std::vector<int>{'P', key::kDown, key::kEsc}}) {
        NotePadRun n({"one", "two"});
        n.enter();
        n.s.type("Z");
        n.s.press(key::kF8);
        for (int k : keys) n.s.press(k);
        EXPECT_EQ(n.s.printed(), "");
        EXPECT_EQ(n.row(15), kFrameRow);
        n.s.quit();
        // The Z was typed before F8, so the line being edited has to survive a listing that is
        // given up.
        EXPECT_EQ(n.saved_lines(), (Lines{"Zne", "two"}));
    }
}

}  // namespace
}  // namespace kelm::test
