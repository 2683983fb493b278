// SPDX-License-Identifier: MIT
// The terminal output replayed through libvterm: after every refresh of a
// screen changed at random, the emulator shows each cell's character and
// colours and the cursor exactly as the model has them, on each terminal type,
// in UTF-8 and in an 8-bit character set with the terminal's line drawing.
#include <gtest/gtest.h>

#include <vterm.h>

#include <array>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>

#include "platform/cp437.h"
#include "platform/terminal/caps.h"
#include "platform/terminal/output.h"
#include "terminal/pty_harness.h"

namespace kelm::platform {
namespace {

int colour_index(const VTermColor& c, bool foreground) {
    if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&c) : VTERM_COLOR_IS_DEFAULT_BG(&c)) return -1;
    return VTERM_COLOR_IS_INDEXED(&c) ? c.indexed.idx : -2;
}

// ISO-8859-1: the first 256 code points, one byte each.
CharacterSet latin1(const TerminalCaps& caps) {
    const bool selects = !caps.draw.smacs.empty() && !caps.draw.rmacs.empty();
    return CharacterSet::eight_bit(
        [](char32_t ch) -> std::optional<std::uint8_t> {
            if (ch < 0x100) return static_cast<std::uint8_t>(ch);
            return std::nullopt;
        },
        [](std::uint8_t byte) -> std::optional<char32_t> { return byte; }, caps.acsc, selects);
}

class Emulator {
public:
    // A Latin-1 emulator takes each byte from 0x80 up as its Latin-1 character.
    explicit Emulator(bool latin1 = false) : m_vt(vterm_new(TextScreen::kRows, TextScreen::kMaxColumns)), m_latin1(latin1) {
        vterm_set_utf8(m_vt, 1);
        m_screen = vterm_obtain_screen(m_vt);
        vterm_screen_reset(m_screen, 1);
    }
    ~Emulator() { vterm_free(m_vt); }
    Emulator(const Emulator&) = delete;
    Emulator& operator=(const Emulator&) = delete;

    void write(const std::string& bytes) {
        std::string text;
        if (m_latin1) {
            for (const char c : bytes) append_utf8(text, static_cast<unsigned char>(c));
        }
        const std::string& in = m_latin1 ? text : bytes;
        vterm_input_write(m_vt, in.data(), in.size());
        vterm_screen_flush_damage(m_screen);
    }

    char32_t shown(int col, int row) const {
        VTermScreenCell got{};
        vterm_screen_get_cell(m_screen, VTermPos{row, col}, &got);
        return got.chars[0] ? got.chars[0] : U' ';
    }

    // The first difference from the model's shown page, or empty.
    // What each screen byte should show: its own character unless told otherwise.
    std::string difference(const TextScreen& model, const ScreenPainter& painter,
                           const std::function<char32_t(std::uint8_t)>& shows = cp437_to_unicode) const {
        const int page = model.shown_page();
        for (int row = 0; row < TextScreen::kRows; ++row) {
            for (int col = 0; col < model.columns(); ++col) {
                const Cell& want = model.cell(page, {col, row});
                const Pen pen = painter.pen_of(want.attr);
                VTermScreenCell got{};
                vterm_screen_get_cell(m_screen, VTermPos{row, col}, &got);
                const char32_t ch = got.chars[0] ? got.chars[0] : U' ';
                // A blank shows only its background: its foreground and boldness may be any.
                const bool blank = ch == U' ' && !pen.reverse;
                if (ch != shows(want.ch) || colour_index(got.bg, false) != pen.bg ||
                    (got.attrs.reverse != 0) != pen.reverse ||
                    (!blank && (colour_index(got.fg, true) != pen.fg || (got.attrs.bold != 0) != pen.bold)))
                    return "cell " + std::to_string(col) + "," + std::to_string(row);
            }
        }
        VTermPos cursor{};
        vterm_state_get_cursorpos(vterm_obtain_state(m_vt), &cursor);
        const Position want = model.cursor(page);
        if (cursor.row != want.row || cursor.col != want.col) return "cursor";
        return {};
    }

private:
    VTerm* m_vt;
    VTermScreen* m_screen;
    bool m_latin1;
};

ColourMode mode_of(int colours) {
    return colours >= 16 ? ColourMode::kSixteen : colours >= 8 ? ColourMode::kEight : ColourMode::kNone;
}

class PainterReplay : public ::testing::TestWithParam<const char*> {};

// Random refreshes in the character set, each compared with what the bytes should show.
void replay_at_random(const TerminalCaps& caps, const CharacterSet& charset, Emulator& vt,
                      const std::function<char32_t(std::uint8_t)>& shows) {
    ScreenPainter painter(caps.draw, mode_of(caps.colours), charset);
    TextScreen model;
    model.set_mode(3);
    std::string out;
    if (charset.uses_line_drawing()) out += caps.enacs;
    painter.reset_pen(out);
    out += caps.draw.clear;
    painter.cleared();
    painter.paint(model, ~0u, TextScreen::kRows, TextScreen::kMaxColumns, out);
    vt.write(out);
    ASSERT_EQ(vt.difference(model, painter, shows), "");
    model.take_changed_rows(0);

    std::mt19937 random(7);
    auto any = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    // Mostly the same few colours and characters, as screens are, so that the
    // moves through unchanged cells and the kept colours are taken often.
    const std::uint8_t attrs[] = {0x1F, 0x1F, 0x0E, 0x70, 0x9E, 0x4F, 0x07};
    for (int refresh = 0; refresh < 400; ++refresh) {
        for (int change = any(6); change >= 0; --change) {
            const Position at{any(80), any(25)};
            model.set_cursor(0, at);
            switch (any(4)) {
            case 0:
                model.write_repeat(0, static_cast<std::uint8_t>(any(256)), attrs[any(7)], 1 + any(90));
                break;
            case 1: model.set_attr(0, at, attrs[any(7)]); break;
            case 2: model.scroll(0, at, {at.col + any(20), at.row + any(5)}, any(2) == 0, attrs[any(7)]); break;
            default: model.write_repeat(0, "ab "[any(3)], 0x1F, 1 + any(4)); break;
            }
        }
        model.set_cursor(0, {any(80), any(25)});
        out.clear();
        painter.paint(model, model.take_changed_rows(0), TextScreen::kRows, TextScreen::kMaxColumns, out);
        vt.write(out);
        ASSERT_EQ(vt.difference(model, painter, shows), "") << "refresh " << refresh;
    }
}

TEST_P(PainterReplay, EveryRefreshShowsTheModelExactly) {
    ::setenv("TERM", GetParam(), 1);
    const Expected<TerminalCaps> loaded = load_terminal_caps();
    ASSERT_TRUE(loaded) << loaded.failure().reason;
    const TerminalCaps& caps = *loaded;
    Emulator vt;
    replay_at_random(caps, utf8_character_set(), vt, cp437_to_unicode);
}

// In Latin-1 each cell shows the character of its glyph: its Latin-1 byte's,
// or what the terminal's line-drawing set shows for it (the emulator asked
// once for each). The set selected is tracked through resets and moves.
TEST_P(PainterReplay, EveryRefreshShowsTheGlyphsInLatin1) {
    ::setenv("TERM", GetParam(), 1);
    const Expected<TerminalCaps> loaded = load_terminal_caps();
    ASSERT_TRUE(loaded) << loaded.failure().reason;
    const TerminalCaps& caps = *loaded;
    const CharacterSet charset = latin1(caps);
    std::array<char32_t, 256> expected{};
    for (int b = 0; b < 256; ++b) {
        const Glyph& glyph = charset.glyph(static_cast<std::uint8_t>(b));
        ASSERT_EQ(glyph.bytes.size(), 1u) << b;
        expected[b] = static_cast<unsigned char>(glyph.bytes[0]);
        if (glyph.line_drawing) {
            Emulator probe(true);
            probe.write(caps.enacs + caps.draw.smacs + glyph.bytes + caps.draw.rmacs);
            expected[b] = probe.shown(0, 0);
        }
    }
    Emulator vt(true);
    replay_at_random(caps, charset, vt, [&](std::uint8_t b) { return expected[b]; });
}

// No cursor address is shorter than the bound the painter trusts to skip
// expanding one, and skipping changes no byte of any refresh.
TEST_P(PainterReplay, AddressesAreWeighedOnlyWhereTheyCouldWin) {
    ::setenv("TERM", GetParam(), 1);
    const Expected<TerminalCaps> loaded = load_terminal_caps();
    ASSERT_TRUE(loaded) << loaded.failure().reason;
    const TerminalCaps& caps = *loaded;
    for (int row = 0; row < TextScreen::kRows; ++row)
        for (int col = 0; col < TextScreen::kMaxColumns; ++col)
            ASSERT_GE(caps.draw.cup(row, col).size(), caps.draw.cup_shortest) << row << "," << col;

    ControlStrings always = caps.draw;
    always.cup_shortest = 0;
    ScreenPainter skipping(caps.draw, mode_of(caps.colours)), weighing(always, mode_of(caps.colours));
    TextScreen model;
    model.set_mode(3);
    std::mt19937 random(11);
    auto any = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    for (int refresh = 0; refresh < 200; ++refresh) {
        for (int change = any(4); change >= 0; --change) {
            model.set_cursor(0, {any(80), any(25)});
            model.write_repeat(0, "ab "[any(3)], refresh % 2 ? 0x1F : 0x4E, 1 + any(12));
        }
        model.set_cursor(0, {any(80), any(25)});
        const std::uint32_t rows = model.take_changed_rows(0);
        std::string fast, full;
        skipping.paint(model, rows, TextScreen::kRows, TextScreen::kMaxColumns, fast);
        weighing.paint(model, rows, TextScreen::kRows, TextScreen::kMaxColumns, full);
        ASSERT_EQ(fast, full) << "refresh " << refresh;
    }
}

INSTANTIATE_TEST_SUITE_P(Terminals, PainterReplay,
                         ::testing::Values("xterm-256color", "screen-256color", "tmux-256color", "linux", "vt100", "xterm",
                                           "rxvt-unicode-256color"),
                         [](const auto& info) { return test::test_name_of_term(info.param); });

}  // namespace
}  // namespace kelm::platform
