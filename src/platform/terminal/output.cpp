// SPDX-License-Identifier: MIT
#include "platform/terminal/output.h"

#include <optional>
#include <string_view>
#include <vector>

#include "platform/cp437.h"

namespace kelm::platform {

namespace {

// The colour adapter's order (blue 1, red 4) to the ANSI order (red 1, blue 4).
constexpr std::array<std::int8_t, 8> kAnsiColour = {0, 4, 2, 6, 1, 5, 3, 7};

std::int8_t ansi_colour(int adapter_colour) {
    return static_cast<std::int8_t>(kAnsiColour[adapter_colour & 7] + (adapter_colour & 8));
}

std::string repeated(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// The shorter of a move by count and the one-step move repeated; nothing when
// the terminal has neither.
std::optional<std::string> stepped(const std::function<std::string(int)>& by_count, const std::string& one, int n) {
    std::optional<std::string> best;
    if (by_count) best = by_count(n);
    if (!one.empty() && (!best || one.size() * static_cast<std::size_t>(n) < best->size())) best = repeated(one, n);
    if (best && best->empty()) return std::nullopt;
    return best;
}

// A select-graphic-rendition string of the terminal's (CSI, digits and
// semicolons, then m) taken apart: its opening, its parameters, its end.
struct Rendition {
    std::string_view opening, parameters, end;
};

std::optional<Rendition> rendition_of(std::string_view s) {
    if (s.size() < 4 || s[0] != '\033' || s[1] != '[' || s.back() != 'm') return std::nullopt;
    const std::string_view params = s.substr(2, s.size() - 3);
    for (char c : params)
        if ((c < '0' || c > '9') && c != ';') return std::nullopt;
    return Rendition{s.substr(0, 2), params, s.substr(s.size() - 1)};
}

// The terminal's own strings in a row; neighbours that each select graphic
// renditions go out as one such string with their parameters joined, which
// ECMA-48 allows (one colour change is then one sequence, not two). The joined
// string is framed by the first one's own opening and end.
std::string joined(const std::vector<std::string>& parts) {
    std::string out;
    std::optional<Rendition> run;
    std::string params;
    auto flush = [&] {
        if (!run) return;
        out += run->opening;
        out += params;
        out += run->end;
        run.reset();
        params.clear();
    };
    for (const std::string& part : parts) {
        if (const auto r = rendition_of(part)) {
            if (run)
                params += ';';
            else
                run = r;
            params += r->parameters;
        } else {
            flush();
            out += part;
        }
    }
    flush();
    return out;
}

bool blank(std::int16_t ch) { return ch == ' ' || ch == 0; }

// What the painter remembers a terminal cell was painted from: the model
// cell's character and colour byte in one word.
std::uint32_t painted_from(const Cell& cell) { return cell.ch | static_cast<std::uint32_t>(cell.attr) << 8; }

}  // namespace

const CharacterSet& utf8_character_set() {
    static const CharacterSet utf8;
    return utf8;
}

ScreenPainter::ScreenPainter(const ControlStrings& caps, ColourMode mode, const CharacterSet& charset)
    : m_caps(caps), m_mode(mode), m_charset(charset) {
    forget();
}

Pen ScreenPainter::pen_of(std::uint8_t attr) const {
    Pen pen;
    switch (m_mode) {
    case ColourMode::kNone: pen.reverse = (attr & 0x70) != 0; break;
    case ColourMode::kEight:
        // Eight colours: a bright foreground is bold, a bright background dark.
        pen.fg = ansi_colour(attr & 7);
        pen.bg = ansi_colour((attr >> 4) & 7);
        pen.bold = (attr & 8) != 0;
        break;
    case ColourMode::kSixteen:
        pen.fg = ansi_colour(attr & 15);
        pen.bg = ansi_colour(attr >> 4);
        break;
    }
    return pen;
}

void ScreenPainter::cleared() {
    m_shown.fill(Shown{' ', Pen{}});
    m_painted.fill(kUnpainted);
    m_row = 0;
    m_col = 0;
}

void ScreenPainter::forget() {
    m_shown.fill(Shown{});
    m_painted.fill(kUnpainted);
    m_row = m_col = -1;
    m_pen_known = false;
    m_set = Set::kUnknown;
}

void ScreenPainter::reset_pen(std::string& out) {
    out += m_caps.op;
    out += m_caps.sgr0;
    after_reset(m_caps.sgr0);
    select_line_drawing(false, out);
    m_pen = Pen{};
    m_pen_known = true;
}

void ScreenPainter::after_reset(const std::string& reset) {
    if (!m_caps.rmacs.empty() && reset.find(m_caps.rmacs) != std::string::npos) m_set = Set::kNormal;
}

void ScreenPainter::select_line_drawing(bool on, std::string& out) {
    if (!m_charset.uses_line_drawing()) return;
    const Set want = on ? Set::kLineDrawing : Set::kNormal;
    if (m_set == want) return;
    out += on ? m_caps.smacs : m_caps.rmacs;
    m_set = want;
}

void ScreenPainter::paint(const TextScreen& screen, std::uint32_t rows, int term_rows, int term_cols,
                          std::string& out) {
    const int page = screen.shown_page();
    const int columns = screen.columns();
    // Where writing the last cell would scroll the whole terminal, it is left alone.
    const bool corner_scrolls = m_caps.margin_wraps && !m_caps.newline_glitch;
    for (int row = 0; row < TextScreen::kRows; ++row) {
        if (((rows >> row) & 1u) == 0) continue;
        const Cell* cells = screen.row_cells(page, row);
        for (int col = 0; col < columns; ++col) {
            const Cell& cell = cells[col];
            const std::uint32_t model = painted_from(cell);
            std::uint32_t& painted = m_painted[row * TextScreen::kMaxColumns + col];
            if (painted == model) continue;
            const Shown want{cell.ch, pen_of(cell.attr)};
            Shown& now = shown(row, col);
            if (looks_alike(now, want)) {
                painted = model;
                continue;
            }
            if (corner_scrolls && row == term_rows - 1 && col == term_cols - 1) continue;
            move_to(row, col, out);
            if (blank(cell.ch)) {
                set_pen(blank_pen(want.pen), out);
                if (const int erased = erase_run(cells, row, col, columns, m_pen, out)) {
                    col += erased - 1;
                    continue;
                }
            } else {
                set_pen(want.pen, out);
            }
            const Glyph& glyph = m_charset.glyph(cell.ch);
            select_line_drawing(glyph.line_drawing, out);
            out += glyph.bytes;
            now = Shown{cell.ch, m_pen};
            painted = model;
            // After the last column the cursor wraps, or waits to: not known.
            if (++m_col >= term_cols) m_row = m_col = -1;
        }
    }
    const Position cursor = screen.cursor(page);
    move_to(cursor.row, cursor.col, out);
}

// Two cells that show the same: a blank shows only its background, unless reversed.
bool ScreenPainter::looks_alike(const Shown& a, const Shown& b) {
    if (a.pen == b.pen) return a.ch == b.ch || (blank(a.ch) && blank(b.ch));
    return blank(a.ch) && blank(b.ch) && !a.pen.reverse && !b.pen.reverse && a.pen.bg == b.pen.bg;
}

// The pen to write a blank in: the current one where it already shows the
// background wanted, otherwise the current one with that background.
Pen ScreenPainter::blank_pen(const Pen& want) const {
    if (!m_pen_known || m_pen.reverse || want.reverse || want.bg < 0) return want;
    Pen pen = m_pen;
    pen.bg = want.bg;
    return pen;
}

// Where the terminal erases in the current background, a run of changed
// blanks of one background from col on is erased when that is shorter than
// writing it; the cursor stays. Returns the cells erased, or 0.
int ScreenPainter::erase_run(const Cell* cells, int row, int col, int columns, const Pen& pen, std::string& out) {
    if (!m_caps.ech || !m_caps.bce || pen.reverse) return 0;
    int end = col;
    while (end < columns && blank(cells[end].ch)) {
        const Pen p = pen_of(cells[end].attr);
        if (p.reverse || p.bg != pen.bg) break;
        ++end;
    }
    const int run = end - col;
    const std::string erase = m_caps.ech(run);
    if (erase.empty() || static_cast<int>(erase.size()) >= run) return 0;
    out += erase;
    for (int c = col; c < end; ++c) {
        shown(row, c) = Shown{' ', pen};
        m_painted[row * TextScreen::kMaxColumns + c] = painted_from(cells[c]);
    }
    return run;
}

// Writing the cells between two columns again, where each already shows its
// character in the current pen and character set: often shorter than a move.
std::string ScreenPainter::through_cells(int row, int from, int to) const {
    std::string out;
    if (!m_pen_known || to - from > 8) return out;
    const bool switches = m_charset.uses_line_drawing();
    if (switches && m_set == Set::kUnknown) return out;
    for (int col = from; col < to; ++col) {
        const Shown& s = shown(row, col);
        if (s.ch < 0 || !looks_alike(s, Shown{s.ch, m_pen})) return {};
        const Glyph& glyph = m_charset.glyph(static_cast<std::uint8_t>(s.ch));
        if (switches && glyph.line_drawing != (m_set == Set::kLineDrawing)) return {};
        out += glyph.bytes;
    }
    return out;
}

// The shortest move along a row; empty when there is none to make or the
// terminal has no way.
std::string ScreenPainter::horizontal(int row, int from, int to) const {
    if (from == to) return {};
    std::optional<std::string> best;
    if (to > from) {
        best = stepped(m_caps.cuf, m_caps.cuf1, to - from);
        std::string through = through_cells(row, from, to);
        if (!through.empty() && (!best || through.size() < best->size())) best = std::move(through);
    } else {
        best = stepped(m_caps.cub, m_caps.cub1, from - to);
    }
    return best.value_or(std::string());
}

// The relative moves are weighed first: a cursor address is expanded only
// where it could be shorter, and it wins a tie as it always has.
void ScreenPainter::move_to(int row, int col, std::string& out) {
    if (row == m_row && col == m_col) return;
    std::optional<std::string> best;
    auto consider = [&](std::string s) {
        if (!best || s.size() < best->size()) best = std::move(s);
    };
    if (row == 0 && col == 0 && !m_caps.home.empty()) consider(m_caps.home);
    if (m_row >= 0) {
        std::optional<std::string> vertical = std::string();
        if (row > m_row) vertical = stepped(m_caps.cud, m_caps.cud1, row - m_row);
        if (row < m_row) vertical = stepped(m_caps.cuu, m_caps.cuu1, m_row - row);
        if (vertical) {
            const std::string along = horizontal(row, m_col, col);
            if (col == m_col || !along.empty()) consider(*vertical + along);
            if (!m_caps.cr.empty()) {
                const std::string from_start = horizontal(row, 0, col);
                if (col == 0 || !from_start.empty()) consider(*vertical + m_caps.cr + from_start);
            }
        }
    }
    if (!best || best->size() >= m_caps.cup_shortest) {
        std::string address = m_caps.cup(row, col);
        if (!best || address.size() <= best->size()) best = std::move(address);
    }
    out += *best;
    m_row = row;
    m_col = col;
}

void ScreenPainter::set_pen(const Pen& pen, std::string& out) {
    if (m_pen_known && m_pen == pen) return;
    Pen now = m_pen;
    std::vector<std::string> parts;
    // Attributes and the terminal's own colours come back only by a reset.
    const bool reset = !m_pen_known || (now.bold && !pen.bold) || (now.reverse && !pen.reverse) ||
                       (pen.fg < 0 && now.fg >= 0) || (pen.bg < 0 && now.bg >= 0);
    if (reset) {
        parts.push_back(m_caps.sgr0.empty() ? m_caps.op : m_caps.sgr0);
        after_reset(parts.back());
        now = Pen{};
    }
    if (pen.bold && !now.bold) parts.push_back(m_caps.bold);
    if (pen.reverse && !now.reverse) parts.push_back(m_caps.rev);
    if (pen.fg >= 0 && pen.fg != now.fg && m_caps.setaf) parts.push_back(m_caps.setaf(pen.fg));
    if (pen.bg >= 0 && pen.bg != now.bg && m_caps.setab) parts.push_back(m_caps.setab(pen.bg));
    out += joined(parts);
    m_pen = pen;
    m_pen_known = true;
}

}  // namespace kelm::platform
