// SPDX-License-Identifier: MIT
// Drawing the screen model on a terminal: what the terminal shows is kept
// cell by cell, and each refresh sends only the changed cells, reaching each
// by the shortest of the moves the terminal offers and changing colours only
// where they differ. The control strings come from the terminal's
// description (caps.h); nothing here knows a terminal type.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/screen.h"
#include "platform/terminal/charset.h"

namespace kelm::platform {

// The control strings the painter uses, already expanded; an empty string or
// an empty function where the terminal has none.
struct ControlStrings {
    std::string clear;  // clears the screen and homes the cursor
    std::string home;   // to the top left corner
    std::string cr;     // to the start of the line
    std::string cuf1;   // one column right
    std::string cub1;   // one column left
    std::string cud1;   // one row down (often a line feed)
    std::string cuu1;   // one row up
    std::string sgr0;   // every attribute and colour off
    std::string op;     // the terminal's own colours
    std::string bold;
    std::string rev;
    std::string smacs, rmacs;  // the line-drawing set selected and left
    std::function<std::string(int row, int col)> cup;
    std::size_t cup_shortest = 0;  // no address is shorter: a relative move that is needs none
    std::function<std::string(int n)> cuf, cub, cud, cuu;
    std::function<std::string(int n)> ech;  // blanks n cells, the cursor staying
    bool bce = false;                       // erased cells take the current background
    // A colour of the ANSI order (0 black, 1 red, ... 8 to 15 bright).
    std::function<std::string(int colour)> setaf, setab;
    bool margin_wraps = true;    // writing the last column wraps
    bool newline_glitch = true;  // ... only when the next character comes
};

enum class ColourMode { kNone, kEight, kSixteen };

// The character set of a UTF-8 terminal.
const CharacterSet& utf8_character_set();

// How a cell looks on the terminal: its colours (-1 the terminal's own) and
// attributes. Colour bytes that look alike on this terminal give equal pens.
struct Pen {
    std::int8_t fg = -1;
    std::int8_t bg = -1;
    bool bold = false;
    bool reverse = false;
    bool operator==(const Pen&) const = default;
};

class ScreenPainter {
public:
    // The painter keeps references to the strings and the character set.
    ScreenPainter(const ControlStrings& caps, ColourMode mode, const CharacterSet& charset = utf8_character_set());

    // Appends what turns the terminal into the page of the screen: the rows
    // whose bit is set (all when full), then the cursor placed. The terminal
    // is rows x cols in size, at least the layout.
    void paint(const TextScreen& screen, std::uint32_t rows, int term_rows, int term_cols, std::string& out);

    // Appends what puts the terminal's own colours and characters back (sgr0,
    // or op, and the line-drawing set left).
    void reset_pen(std::string& out);
    // The terminal was cleared: every cell blank in its own colours, the cursor home.
    void cleared();
    // Nothing about the terminal is known any more: the next paint sends every cell.
    void forget();

    Pen pen_of(std::uint8_t attr) const;

private:
    struct Shown {
        std::int16_t ch = -1;  // the code page 437 byte; -1 unknown
        Pen pen;
        bool operator==(const Shown&) const = default;
    };
    static bool looks_alike(const Shown& a, const Shown& b);
    Pen blank_pen(const Pen& want) const;
    void move_to(int row, int col, std::string& out);
    std::string horizontal(int row, int from, int to) const;
    std::string through_cells(int row, int from, int to) const;
    void set_pen(const Pen& pen, std::string& out);
    // The line-drawing set selected or left, as the glyph wants it.
    void select_line_drawing(bool on, std::string& out);
    // What a reset string did to the set selected: many end the line-drawing set too.
    void after_reset(const std::string& reset);
    int erase_run(const Cell* cells, int row, int col, int columns, const Pen& pen, std::string& out);
    Shown& shown(int row, int col) { return m_shown[row * TextScreen::kMaxColumns + col]; }
    const Shown& shown(int row, int col) const { return m_shown[row * TextScreen::kMaxColumns + col]; }

    const ControlStrings& m_caps;
    ColourMode m_mode;
    const CharacterSet& m_charset;
    std::array<Shown, TextScreen::kRows * TextScreen::kMaxColumns> m_shown{};
    // The model's cell each terminal cell was last painted from (character and
    // colour byte), so that an unchanged cell is passed over at once; kUnpainted
    // where the terminal's cell came from elsewhere.
    static constexpr std::uint32_t kUnpainted = ~0u;
    std::array<std::uint32_t, TextScreen::kRows * TextScreen::kMaxColumns> m_painted{};
    int m_row = -1;  // the cursor; -1 when not known
    int m_col = -1;
    Pen m_pen;
    bool m_pen_known = false;
    enum class Set : std::uint8_t { kNormal, kLineDrawing, kUnknown };
    Set m_set = Set::kUnknown;
};

}  // namespace kelm::platform
