// SPDX-License-Identifier: MIT
// The text screen model: teletype output, repeated writes, scrolling of a
// rectangle, the video modes, the two pages and their cursors.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/screen.h"

namespace kelm::platform {

// Readable cells and places in failure messages: byte and colour in hex.
void PrintTo(const Cell& c, std::ostream* out) {
    char text[32];
    std::snprintf(text, sizeof text, "char %02X colour %02X", c.ch, c.attr);
    *out << text;
}

void PrintTo(const Position& p, std::ostream* out) { *out << "(" << p.col << "," << p.row << ")"; }

namespace {

constexpr int kRows = TextScreen::kRows;

std::string at(Position p) { return ::testing::PrintToString(p); }

std::string describe(const Cell& c) { return ::testing::PrintToString(c); }

// A cell of its own for every place on both pages, so that any move shows:
// the character names the row, the colour the column and the page.
Cell marked(int page, Position p) {
    return Cell{static_cast<std::uint8_t>('A' + p.row), static_cast<std::uint8_t>(0x10 + p.col + page * 0x60)};
}

// A screen in the given mode with both pages filled with marked cells.
TextScreen marked_screen(int mode) {
    TextScreen s;
    s.set_mode(mode);
    for (int page = 0; page < TextScreen::kPages; ++page)
        for (int row = 0; row < kRows; ++row)
            for (int col = 0; col < s.columns(); ++col) s.cell_ref(page, {col, row}) = marked(page, {col, row});
    return s;
}

// Compares every cell of a page with what expect() gives for it; stops at the
// first few differences so one fault does not flood the output.
void expect_page(const TextScreen& s, int page, const std::function<Cell(Position)>& expect) {
    int faults = 0;
    for (int row = 0; row < kRows && faults < 5; ++row)
        for (int col = 0; col < s.columns() && faults < 5; ++col) {
            const Cell got = s.cell(page, {col, row});
            const Cell want = expect({col, row});
            if (got == want) continue;
            ++faults;
            ADD_FAILURE() << "page " << page << " cell " << at({col, row}) << ": got " << describe(got) << ", want "
                          << describe(want);
        }
}

void expect_untouched(const TextScreen& s, int page) {
    expect_page(s, page, [page](Position p) { return marked(page, p); });
}

TEST(TextScreenNew, StartsInModeOneBlankOnPageZero) {
    TextScreen s;
    EXPECT_EQ(s.mode(), 1);
    EXPECT_EQ(s.columns(), 40);
    EXPECT_EQ(s.shown_page(), 0);
    for (int page = 0; page < TextScreen::kPages; ++page) {
        EXPECT_EQ(s.cursor(page), Position{}) << "page " << page;
        expect_page(s, page, [](Position) { return Cell{' ', 0x07}; });
    }
}

// A line feed on the bottom row, or a character in its last column, scrolls
// the page up; the new bottom line is blank in the colour of the cell under
// the cursor once it has moved, not in that of the cell just written.
TEST(TextScreenTeletype, ScrollingAtTheBottomTakesTheColourUnderTheCursor) {
    struct Case {
        const char* what;
        int mode;
        Position start;
        std::uint8_t ch;
        Position after;
    };
    const Case cases[] = {
        {"line feed, mode 1", 1, {5, 24}, '\n', {5, 24}},
        {"line feed, mode 3", 3, {70, 24}, '\n', {70, 24}},
        {"last column, mode 1", 1, {39, 24}, 'x', {0, 24}},
        {"last column, mode 3", 3, {79, 24}, 'x', {0, 24}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + " at " + at(c.start));
        TextScreen s = marked_screen(c.mode);
        s.set_cursor(0, c.start);
        s.teletype(c.ch);
        EXPECT_EQ(s.cursor(0), c.after);
        const bool wrote = c.ch != '\n';
        const std::uint8_t new_line_colour = marked(0, c.after).attr;
        expect_page(s, 0, [&](Position p) {
            if (p.row == kRows - 1) return Cell{' ', new_line_colour};
            const Position from{p.col, p.row + 1};
            if (wrote && from == c.start) return Cell{c.ch, marked(0, from).attr};
            return marked(0, from);
        });
        expect_untouched(s, 1);
    }
}

// A character in the last column moves the cursor to column 0 of the next row;
// anywhere else one column right, without scrolling.
TEST(TextScreenTeletype, WrapsAtTheModesLastColumn) {
    struct Case {
        int mode;
        Position start;
        Position after;
    };
    const Case cases[] = {
        {1, {38, 0}, {39, 0}}, {1, {39, 0}, {0, 1}},  {1, {39, 23}, {0, 24}},
        {3, {39, 0}, {40, 0}}, {3, {78, 7}, {79, 7}}, {3, {79, 7}, {0, 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode) + " from " + at(c.start));
        TextScreen s = marked_screen(c.mode);
        s.set_cursor(0, c.start);
        s.teletype('#');
        EXPECT_EQ(s.cursor(0), c.after);
        expect_page(s, 0, [&](Position p) {
            return p == c.start ? Cell{'#', marked(0, p).attr} : marked(0, p);
        });
    }
}

TEST(TextScreenTeletype, WrittenCharacterKeepsItsCellsColour) {
    struct Case {
        std::uint8_t ch;
        std::uint8_t colour;
    };
    // 0, 9 and 27 are not teletype controls: they are written as glyphs.
    const Case cases[] = {{'A', 0x07}, {'z', 0x1F}, {0xCD, 0x9E}, {0xFF, 0x00}, {0, 0x70}, {9, 0x4F}, {27, 0x2A}};
    for (const Case& c : cases) {
        SCOPED_TRACE("byte " + std::to_string(c.ch) + " on colour " + std::to_string(c.colour));
        TextScreen s;
        s.set_mode(3);
        s.set_attr(0, {12, 3}, c.colour);
        s.set_cursor(0, {12, 3});
        s.teletype(c.ch);
        EXPECT_EQ(s.cell(0, {12, 3}), (Cell{c.ch, c.colour}));
        EXPECT_EQ(s.cursor(0), (Position{13, 3}));
    }
}

// Backspace, carriage return, line feed and bell move the cursor (or ring)
// and write nothing.
TEST(TextScreenTeletype, ControlCodesMoveTheCursorAndWriteNothing) {
    struct Case {
        const char* what;
        std::uint8_t ch;
        Position start;
        Position after;
        int bells;
    };
    const Case cases[] = {
        {"backspace at column 0", 8, {0, 3}, {0, 3}, 0},
        {"backspace at column 0 of the top row", 8, {0, 0}, {0, 0}, 0},
        {"backspace", 8, {5, 3}, {4, 3}, 0},
        {"backspace at the last column", 8, {39, 3}, {38, 3}, 0},
        {"carriage return", 13, {17, 4}, {0, 4}, 0},
        {"carriage return at column 0", 13, {0, 4}, {0, 4}, 0},
        {"line feed", 10, {17, 4}, {17, 5}, 0},
        {"line feed to the bottom row", 10, {0, 23}, {0, 24}, 0},
        {"bell", 7, {17, 4}, {17, 4}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + " at " + at(c.start));
        TextScreen s = marked_screen(1);
        s.set_cursor(0, c.start);
        s.teletype(c.ch);
        EXPECT_EQ(s.cursor(0), c.after);
        EXPECT_EQ(s.take_bells(), c.bells);
        expect_untouched(s, 0);
        expect_untouched(s, 1);
    }
}

TEST(TextScreenTeletype, BellsAreCountedUntilTaken) {
    TextScreen s;
    for (int i = 0; i < 3; ++i) s.teletype(7);
    s.teletype('a');
    s.teletype(7);
    EXPECT_EQ(s.take_bells(), 4);
    EXPECT_EQ(s.take_bells(), 0) << "taking them starts the count again";
}

// write_repeat fills cells in reading order from the page's cursor, on to
// the next rows, and stops at the end of the page; the cursor stays.
TEST(TextScreenWriteRepeat, ContinuesOnTheNextRowsAndStopsAtThePageEnd) {
    struct Case {
        const char* what;
        int mode;
        int page;
        Position start;
        int count;
        int written;  // cells from start in reading order
    };
    const Case cases[] = {
        {"within a row", 1, 0, {3, 2}, 5, 5},
        {"on to the next row, mode 1", 1, 0, {38, 3}, 4, 4},
        {"on to the next row, mode 3", 3, 0, {78, 3}, 4, 4},
        {"past the last row, mode 1", 1, 0, {38, 24}, 5, 2},
        {"past the last row, mode 3", 3, 0, {78, 24}, 5, 2},
        {"past the last row of page 1", 3, 1, {78, 24}, 5, 2},
        {"the whole page", 3, 0, {0, 0}, 2000, 2000},
        {"more than the whole page", 1, 1, {0, 0}, 5000, 1000},
        {"nothing", 3, 0, {10, 10}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + ": mode " + std::to_string(c.mode) + " page " + std::to_string(c.page) +
                     " from " + at(c.start) + " count " + std::to_string(c.count));
        TextScreen s = marked_screen(c.mode);
        s.set_cursor(c.page, c.start);
        s.write_repeat(c.page, '*', 0x5B, c.count);
        EXPECT_EQ(s.cursor(c.page), c.start);
        const int first = c.start.row * s.columns() + c.start.col;
        expect_page(s, c.page, [&](Position p) {
            const int index = p.row * s.columns() + p.col;
            return index >= first && index < first + c.written ? Cell{'*', 0x5B} : marked(c.page, p);
        });
        expect_untouched(s, 1 - c.page);
    }
}

// Scrolling moves the rectangle's lines by one and blanks the freed line in
// the given colour; everything outside the rectangle, and the other page,
// stays. Bounds past the screen are cut to it.
TEST(TextScreenScroll, MovesOnlyTheRectangleAndBlanksTheFreedLine) {
    struct Case {
        const char* what;
        int mode;
        int page;
        bool up;
        Position top_left;
        Position bottom_right;
        Position moved_top_left;  // the rectangle once cut to the screen
        Position moved_bottom_right;
    };
    const Case cases[] = {
        {"up", 1, 0, true, {2, 3}, {5, 6}, {2, 3}, {5, 6}},
        {"down", 1, 0, false, {2, 3}, {5, 6}, {2, 3}, {5, 6}},
        {"up on page 1", 3, 1, true, {40, 10}, {79, 20}, {40, 10}, {79, 20}},
        {"down on page 1", 3, 1, false, {0, 0}, {39, 24}, {0, 0}, {39, 24}},
        {"up, the whole screen", 3, 0, true, {0, 0}, {79, 24}, {0, 0}, {79, 24}},
        {"down, one line", 3, 0, false, {10, 12}, {20, 12}, {10, 12}, {20, 12}},
        {"up, one column", 3, 0, true, {7, 0}, {7, 24}, {7, 0}, {7, 24}},
        {"up, past the screen", 1, 0, true, {30, 20}, {100, 40}, {30, 20}, {39, 24}},
        {"down, past the screen", 3, 0, false, {-5, -5}, {200, 2}, {0, 0}, {79, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + ": mode " + std::to_string(c.mode) + " page " + std::to_string(c.page) +
                     " " + at(c.top_left) + "-" + at(c.bottom_right));
        TextScreen s = marked_screen(c.mode);
        s.scroll(c.page, c.top_left, c.bottom_right, c.up, 0x3C);
        const Position tl = c.moved_top_left;
        const Position br = c.moved_bottom_right;
        expect_page(s, c.page, [&](Position p) {
            if (p.col < tl.col || p.col > br.col || p.row < tl.row || p.row > br.row) return marked(c.page, p);
            if (p.row == (c.up ? br.row : tl.row)) return Cell{' ', 0x3C};
            return marked(c.page, {p.col, p.row + (c.up ? 1 : -1)});
        });
        expect_untouched(s, 1 - c.page);
    }
}

TEST(TextScreenScroll, RectangleWhollyOutsideChangesNothing) {
    struct Case {
        Position top_left;
        Position bottom_right;
    };
    const Case cases[] = {{{40, 0}, {79, 24}}, {{0, 25}, {39, 30}}, {{-10, -10}, {-1, 24}}, {{5, 5}, {4, 9}}};
    for (const Case& c : cases) {
        SCOPED_TRACE("mode 1, " + at(c.top_left) + "-" + at(c.bottom_right));
        TextScreen s = marked_screen(1);
        s.scroll(0, c.top_left, c.bottom_right, true, 0x3C);
        expect_untouched(s, 0);
        expect_untouched(s, 1);
    }
}

// A rectangle's colour reaches only its cells, on its page, cut at the edges
// of the mode's screen; one outside the screen changes nothing.
TEST(TextScreenSetAttrs, ColoursOnlyTheRectangleInsideTheScreen) {
    TextScreen s = marked_screen(1);
    s.set_attrs(1, {30, 20}, {50, 30}, 0x3C);
    expect_untouched(s, 0);
    expect_page(s, 1, [](Position p) {
        Cell c = marked(1, p);
        if (p.col >= 30 && p.row >= 20) c.attr = 0x3C;
        return c;
    });
    TextScreen outside = marked_screen(1);
    outside.set_attrs(0, {40, 0}, {79, 24}, 0x3C);
    expect_untouched(outside, 0);
}

// Setting a mode, the same one too, clears both pages, puts both cursors
// home and shows page 0.
TEST(TextScreenMode, SettingAModeClearsBothPagesAndShowsPageZero) {
    struct Case {
        int filled_in;
        std::vector<int> then;
        int columns;
    };
    const Case cases[] = {
        {1, {3}, 80}, {3, {1}, 40}, {1, {1}, 40}, {3, {3}, 80},
        {3, {1, 3}, 80},  // the columns mode 1 does not show are cleared as well
    };
    for (const Case& c : cases) {
        std::string modes;
        for (int m : c.then) modes += " " + std::to_string(m);
        SCOPED_TRACE("filled in mode " + std::to_string(c.filled_in) + ", then mode" + modes);
        TextScreen s = marked_screen(c.filled_in);
        s.set_cursor(0, {5, 6});
        s.set_cursor(1, {7, 8});
        s.show_page(1);
        for (int m : c.then) s.set_mode(m);
        EXPECT_EQ(s.mode(), c.then.back());
        EXPECT_EQ(s.columns(), c.columns);
        EXPECT_EQ(s.shown_page(), 0);
        for (int page = 0; page < TextScreen::kPages; ++page) {
            EXPECT_EQ(s.cursor(page), Position{}) << "page " << page;
            expect_page(s, page, [](Position) { return Cell{' ', 0x07}; });
        }
    }
}

TEST(TextScreenPages, EachPageKeepsItsOwnCursor) {
    TextScreen s;
    s.set_mode(3);
    s.set_cursor(1, {7, 8});
    EXPECT_EQ(s.cursor(0), Position{});
    s.set_cursor(0, {3, 4});
    EXPECT_EQ(s.cursor(1), (Position{7, 8}));
    EXPECT_EQ(s.cursor(0), (Position{3, 4}));
}

// Teletype output goes to the shown page at that page's cursor; the other
// page, and its cursor, stay as they were.
TEST(TextScreenPages, TeletypeWritesTheShownPage) {
    struct Case {
        const char* what;
        int shown;
        std::uint8_t ch;
        Position start;
        Position after;
    };
    const Case cases[] = {
        {"character", 0, 'Q', {4, 4}, {5, 4}},
        {"character", 1, 'Q', {4, 4}, {5, 4}},
        {"line feed on the bottom row", 0, '\n', {4, 24}, {4, 24}},
        {"line feed on the bottom row", 1, '\n', {4, 24}, {4, 24}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + " with page " + std::to_string(c.shown) + " shown");
        TextScreen s = marked_screen(3);
        const int other = 1 - c.shown;
        const Position other_cursor{30, 9};
        s.set_cursor(other, other_cursor);
        s.set_cursor(c.shown, c.start);
        s.show_page(c.shown);
        s.teletype(c.ch);
        EXPECT_EQ(s.cursor(c.shown), c.after);
        EXPECT_EQ(s.cursor(other), other_cursor);
        if (c.ch == '\n') {
            EXPECT_EQ(s.cell(c.shown, {0, 0}), marked(c.shown, {0, 1})) << "the shown page scrolled";
        } else {
            EXPECT_EQ(s.cell(c.shown, c.start), (Cell{c.ch, marked(c.shown, c.start).attr}));
        }
        expect_untouched(s, other);
    }
}

TEST(TextScreenCursor, SetCursorClampsToTheScreen) {
    struct Case {
        int mode;
        int page;
        Position asked;
        Position got;
    };
    const Case cases[] = {
        {1, 0, {-1, -1}, {0, 0}},
        {1, 0, {40, 0}, {39, 0}},
        {1, 1, {100, 30}, {39, 24}},
        {1, 0, {39, 24}, {39, 24}},
        {3, 0, {40, 0}, {40, 0}},
        {3, 0, {80, 25}, {79, 24}},
        {3, 1, {-5, 12}, {0, 12}},
        {3, 0, {INT_MAX, INT_MIN}, {79, 0}},
    };
    for (const Case& c : cases) {
        TextScreen s;
        s.set_mode(c.mode);
        s.set_cursor(c.page, c.asked);
        EXPECT_EQ(s.cursor(c.page), c.got)
            << "mode " << c.mode << " page " << c.page << " asked " << at(c.asked) << ", got " << at(s.cursor(c.page));
    }
}

// A place outside the screen reads as a blank default cell, whatever the
// pages hold, and setting its colour changes nothing.
TEST(TextScreenCell, OutsideTheScreenIsABlankDefaultCell) {
    struct Case {
        int mode;
        Position pos;
    };
    const Case cases[] = {
        {1, {40, 0}}, {1, {79, 0}}, {1, {-1, 0}}, {1, {0, -1}}, {1, {0, 25}},
        {3, {80, 0}}, {3, {80, 24}}, {3, {0, 25}}, {3, {79, 25}}, {3, {-1, 24}},
        {3, {INT_MIN, 0}}, {3, {INT_MAX, INT_MAX}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode) + " at " + at(c.pos));
        TextScreen s = marked_screen(c.mode);
        for (int page = 0; page < TextScreen::kPages; ++page) {
            EXPECT_EQ(s.cell(page, c.pos), (Cell{' ', 0x07})) << "page " << page;
            s.set_attr(page, c.pos, 0x66);
            EXPECT_EQ(s.cell(page, c.pos), (Cell{' ', 0x07})) << "page " << page << " after setting its colour";
        }
        expect_untouched(s, 0);
        expect_untouched(s, 1);
    }
}

// The terminal redraws only when the version moved, so every change must raise it.
TEST(TextScreenVersion, RisesOnEveryChange) {
    struct Case {
        const char* what;
        std::function<void(TextScreen&)> change;
    };
    const Case cases[] = {
        {"set_mode", [](TextScreen& s) { s.set_mode(3); }},
        {"set_cursor", [](TextScreen& s) { s.set_cursor(0, {3, 3}); }},
        {"show_page", [](TextScreen& s) { s.show_page(1); }},
        {"scroll", [](TextScreen& s) { s.scroll(0, {0, 0}, {9, 9}, true, 0x17); }},
        {"write_repeat", [](TextScreen& s) { s.write_repeat(1, 'w', 0x17, 3); }},
        {"set_attr", [](TextScreen& s) { s.set_attr(0, {1, 1}, 0x17); }},
        {"set_attrs", [](TextScreen& s) { s.set_attrs(0, {1, 1}, {2, 2}, 0x17); }},
        {"teletype character", [](TextScreen& s) { s.teletype('t'); }},
        {"teletype line feed", [](TextScreen& s) { s.teletype('\n'); }},
        {"teletype carriage return", [](TextScreen& s) { s.teletype('\r'); }},
        {"teletype backspace", [](TextScreen& s) { s.teletype('\b'); }},
        {"cell_ref", [](TextScreen& s) { s.cell_ref(1, {2, 2}).ch = 'c'; }},
    };
    for (const Case& c : cases) {
        TextScreen s;
        s.set_cursor(0, {5, 5});
        const std::uint64_t before = s.version();
        c.change(s);
        EXPECT_GT(s.version(), before) << c.what;
    }
}

// The terminal compares only the rows marked as changed: each change marks
// the rows it touched on its page, and no others.
TEST(TextScreenChangedRows, EachChangeMarksTheRowsItTouched) {
    auto rows = [](int first, int last) { return ((2u << last) - 1) & ~((1u << first) - 1); };
    struct Case {
        const char* what;
        std::function<void(TextScreen&)> change;
        std::uint32_t page0;
        std::uint32_t page1;
    };
    const Case cases[] = {
        {"set_attr", [](TextScreen& s) { s.set_attr(0, {4, 3}, 0x17); }, rows(3, 3), 0},
        {"set_attrs past the bottom", [](TextScreen& s) { s.set_attrs(1, {2, 20}, {9, 30}, 0x17); }, 0, rows(20, 24)},
        {"write_repeat over a row end", [](TextScreen& s) { s.set_cursor(1, {78, 4}); s.write_repeat(1, 'w', 7, 4); },
         0, rows(4, 5)},
        {"scroll of a rectangle", [](TextScreen& s) { s.scroll(0, {2, 6}, {9, 9}, false, 0x17); }, rows(6, 9), 0},
        {"cell_ref", [](TextScreen& s) { s.cell_ref(0, {2, 24}).ch = 'c'; }, rows(24, 24), 0},
        {"teletype character", [](TextScreen& s) { s.set_cursor(0, {0, 7}); s.teletype('t'); }, rows(7, 7), 0},
        {"teletype line feed on the last row", [](TextScreen& s) { s.set_cursor(0, {0, 24}); s.teletype('\n'); },
         rows(0, 24), 0},
        {"set_cursor", [](TextScreen& s) { s.set_cursor(0, {3, 3}); }, 0, 0},
        {"show_page", [](TextScreen& s) { s.show_page(1); }, 0, rows(0, 24)},
        {"set_mode", [](TextScreen& s) { s.set_mode(1); }, rows(0, 24), rows(0, 24)},
    };
    for (const Case& c : cases) {
        TextScreen s;
        s.set_mode(3);
        s.take_changed_rows(0);
        s.take_changed_rows(1);
        c.change(s);
        EXPECT_EQ(s.take_changed_rows(0), c.page0) << c.what;
        EXPECT_EQ(s.take_changed_rows(1), c.page1) << c.what;
        EXPECT_EQ(s.take_changed_rows(0), 0u) << c.what << ", taken";
    }
}

}  // namespace
}  // namespace kelm::platform
