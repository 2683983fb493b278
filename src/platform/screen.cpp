// SPDX-License-Identifier: MIT
#include "platform/screen.h"

#include <algorithm>
#include <utility>

namespace kelm::platform {

// Keeps the cells, cursors and colours of two text pages in memory and records what changed, for a
// drawer to pick up later. Changes to what is shown raise m_version, and changes to cells also set
// bits in m_changed_rows, which take_changed_rows hands over and clears. Rows lie kMaxColumns
// cells apart in both modes, so 40-column mode uses the left half of each stored row. Page numbers
// other than 1 mean page 0.
void TextScreen::set_mode(int mode) {
    // Anything but 1 becomes mode 3. This comes first because columns() depends on it.
    m_mode = mode == 1 ? 1 : 3;
    for (auto& page : m_pages) page.fill(Cell{});
    m_cursor.fill(Position{});
    m_shown = 0;
    for (int page = 0; page < kPages; ++page) mark_rows(page, 0, kRows - 1);
    ++m_version;
}

void TextScreen::mark_rows(int page, int first, int last) {
    first = std::max(first, 0);
    last = std::min(last, kRows - 1);
    if (first > last) return;
    // Sets bits first to last and keeps those already set: for rows 2 to 4, 31 & ~3 gives 28,
    // which is bits 2, 3 and 4.
    m_changed_rows[clamp_page(page)] |= ((2u << last) - 1) & ~((1u << first) - 1);
}

std::uint32_t TextScreen::take_changed_rows(int page) { return std::exchange(m_changed_rows[clamp_page(page)], 0u); }

bool TextScreen::inside(Position pos) const {
    return pos.row >= 0 && pos.row < kRows && pos.col >= 0 && pos.col < columns();
}

void TextScreen::set_cursor(int page, Position pos) {
    pos.col = std::clamp(pos.col, 0, columns() - 1);
    pos.row = std::clamp(pos.row, 0, kRows - 1);
    m_cursor[clamp_page(page)] = pos;
    ++m_version;
}

void TextScreen::show_page(int page) {
    m_shown = clamp_page(page);
    // The page's cells are unchanged, but the screen still shows the other page, so all its rows
    // count as changed.
    mark_rows(m_shown, 0, kRows - 1);
    ++m_version;
}

const Cell& TextScreen::cell(int page, Position pos) const {
    // Static, so that the returned reference stays valid; reading outside the screen gives a
    // default blank.
    static const Cell outside{};
    if (!inside(pos)) return outside;
    return m_pages[clamp_page(page)][pos.row * kMaxColumns + pos.col];
}

Cell& TextScreen::cell_ref(int page, Position pos) {
    // Version and row are marked before the caller writes through the reference, so write at once
    // and do not keep it for later: a later write would go unrecorded. A position outside is moved
    // to the nearest edge, where cell() and set_attr leave it alone.
    ++m_version;
    pos.col = std::clamp(pos.col, 0, columns() - 1);
    pos.row = std::clamp(pos.row, 0, kRows - 1);
    mark_rows(page, pos.row, pos.row);
    return m_pages[clamp_page(page)][pos.row * kMaxColumns + pos.col];
}

void TextScreen::scroll(int page, Position tl, Position br, bool up, std::uint8_t attr) {
    tl.col = std::max(tl.col, 0);
    tl.row = std::max(tl.row, 0);
    br.col = std::min(br.col, columns() - 1);
    br.row = std::min(br.row, kRows - 1);
    if (tl.col > br.col || tl.row > br.row) return;
    auto& cells = m_pages[clamp_page(page)];
    auto at = [&](int row, int col) -> Cell& { return cells[row * kMaxColumns + col]; };
    if (up) {
        // Runs towards the side the text comes from, so each row is copied before it is
        // overwritten; the downward case runs the other way for the same reason.
        for (int row = tl.row; row < br.row; ++row)
            for (int col = tl.col; col <= br.col; ++col) at(row, col) = at(row + 1, col);
        for (int col = tl.col; col <= br.col; ++col) at(br.row, col) = Cell{' ', attr};
    } else {
        for (int row = br.row; row > tl.row; --row)
            for (int col = tl.col; col <= br.col; ++col) at(row, col) = at(row - 1, col);
        for (int col = tl.col; col <= br.col; ++col) at(tl.row, col) = Cell{' ', attr};
    }
    mark_rows(page, tl.row, br.row);
    ++m_version;
}

void TextScreen::write_repeat(int page, std::uint8_t ch, std::uint8_t attr, int count) {
    Position pos = cursor(page);
    auto& cells = m_pages[clamp_page(page)];
    // Counts cells in visible columns, while storage uses the wider stride. In mode 1 from row 2,
    // column 38, five copies start at index 118; index 120 is row 3, column 0, stored at 240.
    int index = pos.row * columns() + pos.col;
    for (int i = 0; i < count && index < kRows * columns(); ++i, ++index) {
        cells[(index / columns()) * kMaxColumns + index % columns()] = Cell{ch, attr};
    }
    // In that example the last row is (118 + 4) / 40 = 3. A count running past the screen is cut
    // by mark_rows.
    if (count > 0) mark_rows(page, pos.row, (pos.row * columns() + pos.col + count - 1) / columns());
    ++m_version;
}

void TextScreen::set_attr(int page, Position pos, std::uint8_t attr) {
    if (!inside(pos)) return;
    m_pages[clamp_page(page)][pos.row * kMaxColumns + pos.col].attr = attr;
    mark_rows(page, pos.row, pos.row);
    ++m_version;
}

void TextScreen::set_attrs(int page, Position top_left, Position bottom_right, std::uint8_t attr) {
    const int top = std::max(top_left.row, 0), bottom = std::min(bottom_right.row, kRows - 1);
    const int left = std::max(top_left.col, 0), right = std::min(bottom_right.col, columns() - 1);
    if (top > bottom || left > right) return;
    Page& cells = m_pages[clamp_page(page)];
    for (int row = top; row <= bottom; ++row)
        for (int col = left; col <= right; ++col) cells[row * kMaxColumns + col].attr = attr;
    mark_rows(page, top, bottom);
    ++m_version;
}

void TextScreen::scroll_page_up(int page, std::uint8_t attr) {
    scroll(page, {0, 0}, {columns() - 1, kRows - 1}, true, attr);
}

void TextScreen::teletype(std::uint8_t ch) {
    const int page = m_shown;
    Position pos = m_cursor[page];
    auto line_feed = [&] {
        if (pos.row == kRows - 1) {
            // The new line takes the colour of the cell at the cursor, read before the scroll
            // moves it; after a wrap that is column 0 of the bottom row.
            scroll_page_up(page, cell(page, pos).attr);
        } else {
            ++pos.row;
        }
    };
    switch (ch) {
    case 7: ++m_bells; break;
    case 8:
        // Moves back without erasing, and stops at column 0.
        if (pos.col > 0) --pos.col;
        break;
    case 10: line_feed(); break;
    case 13: pos.col = 0; break;
    default:
        cell_ref(page, pos).ch = ch;
        // Wraps as soon as the last column is filled, so a character in the bottom right corner
        // scrolls the page at once.
        if (++pos.col >= columns()) {
            pos.col = 0;
            line_feed();
        }
    }
    m_cursor[page] = pos;
    ++m_version;
}

int TextScreen::take_bells() {
    int bells = m_bells;
    m_bells = 0;
    return bells;
}

}  // namespace kelm::platform
