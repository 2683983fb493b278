// The terminal output replayed through libvterm: after every refresh of a
// screen changed at random, the emulator shows each cell's character and
// colours and the cursor exactly as the model has them, on each terminal type.
#include <gtest/gtest.h>

#include <vterm.h>

#include <cstdlib>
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

class Emulator {
public:
    Emulator() : m_vt(vterm_new(TextScreen::kRows, TextScreen::kMaxColumns)) {
        vterm_set_utf8(m_vt, 1);
        m_screen = vterm_obtain_screen(m_vt);
        vterm_screen_reset(m_screen, 1);
    }
    ~Emulator() { vterm_free(m_vt); }
    Emulator(const Emulator&) = delete;
    Emulator& operator=(const Emulator&) = delete;

    void write(const std::string& bytes) {
        vterm_input_write(m_vt, bytes.data(), bytes.size());
        vterm_screen_flush_damage(m_screen);
    }

    // The first difference from the model's shown page, or empty.
    std::string difference(const TextScreen& model, const ScreenPainter& painter) const {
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
                if (ch != cp437_to_unicode(want.ch) || colour_index(got.bg, false) != pen.bg ||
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
};

ColourMode mode_of(int colours) {
    return colours >= 16 ? ColourMode::kSixteen : colours >= 8 ? ColourMode::kEight : ColourMode::kNone;
}

class PainterReplay : public ::testing::TestWithParam<const char*> {};

TEST_P(PainterReplay, EveryRefreshShowsTheModelExactly) {
    ::setenv("TERM", GetParam(), 1);
    const Expected<TerminalCaps> loaded = load_terminal_caps();
    ASSERT_TRUE(loaded) << loaded.failure().reason;
    const TerminalCaps& caps = *loaded;
    ScreenPainter painter(caps.draw, mode_of(caps.colours));
    Emulator vt;
    TextScreen model;
    model.set_mode(3);
    std::string out;
    painter.reset_pen(out);
    out += caps.draw.clear;
    painter.cleared();
    painter.paint(model, ~0u, TextScreen::kRows, TextScreen::kMaxColumns, out);
    vt.write(out);
    ASSERT_EQ(vt.difference(model, painter), "");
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
        ASSERT_EQ(vt.difference(model, painter), "") << "refresh " << refresh;
    }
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
