// SPDX-License-Identifier: MIT
// The text screen model: two pages of 25 x 80 cells, each a code page 437
// character and a colour byte, with a cursor per page, the shown page and the
// video mode. Both the terminal and the test platform draw from this model;
// nothing here knows about a terminal.
#pragma once

#include <array>
#include <cstdint>

namespace kelm::platform {

struct Cell {
    std::uint8_t ch = ' ';
    std::uint8_t attr = 0x07;
    bool operator==(const Cell&) const = default;
};

struct Position {
    int col = 0;
    int row = 0;
    bool operator==(const Position&) const = default;
};

class TextScreen {
public:
    static constexpr int kRows = 25;
    static constexpr int kMaxColumns = 80;
    static constexpr int kPages = 2;

    TextScreen() { set_mode(1); }

    // Mode 1 is 40 x 25, mode 3 is 80 x 25; both clear every page and show page 0.
    void set_mode(int mode);
    int mode() const { return m_mode; }
    int columns() const { return m_mode == 1 ? 40 : 80; }

    void set_cursor(int page, Position pos);
    Position cursor(int page) const { return m_cursor[clamp_page(page)]; }

    void show_page(int page);
    int shown_page() const { return m_shown; }

    // Scrolls the rectangle (inclusive bounds) of a page by one line, up when
    // up is true; the line that comes free is blank in the given colour.
    void scroll(int page, Position top_left, Position bottom_right, bool up, std::uint8_t attr);

    // Writes count copies of ch at the cursor, continuing on the next rows;
    // the cursor does not move.
    void write_repeat(int page, std::uint8_t ch, std::uint8_t attr, int count);

    void set_attr(int page, Position pos, std::uint8_t attr);
    // The colour of every cell of a rectangle (inclusive bounds, kept inside
    // the screen), as set_attr on each but with one mark of the rows changed.
    void set_attrs(int page, Position top_left, Position bottom_right, std::uint8_t attr);

    // Teletype output on the shown page: the character keeps its cell's colour.
    void teletype(std::uint8_t ch);

    const Cell& cell(int page, Position pos) const;
    // The cells of one row of a page (row 0 to kRows - 1), columns() of them.
    const Cell* row_cells(int page, int row) const { return &m_pages[clamp_page(page)][row * kMaxColumns]; }
    Cell& cell_ref(int page, Position pos);

    // Counts the bells rung since the last call; the terminal sounds them.
    int take_bells();

    // Raised by every change; the terminal redraws only when it moved.
    std::uint64_t version() const { return m_version; }

    // The rows of a page whose cells may have changed since the last call, one
    // bit a row (bit 0 the top row); the terminal compares only those.
    std::uint32_t take_changed_rows(int page);

private:
    static int clamp_page(int page) { return page == 1 ? 1 : 0; }
    bool inside(Position pos) const;
    void scroll_page_up(int page, std::uint8_t attr);
    void mark_rows(int page, int first, int last);

    using Page = std::array<Cell, kRows * kMaxColumns>;
    std::array<Page, kPages> m_pages{};
    std::array<Position, kPages> m_cursor{};
    int m_mode = 1;
    int m_shown = 0;
    int m_bells = 0;
    std::uint64_t m_version = 0;
    std::array<std::uint32_t, kPages> m_changed_rows{};
};

}  // namespace kelm::platform
