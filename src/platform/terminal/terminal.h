// SPDX-License-Identifier: MIT
// The terminal: the screen model drawn by Kelm's own output (output.h)
// with the control strings of the terminal's description (caps.h) in the
// character set of the locale (charset.h),
// keys read whole and decoded (keys.h), the local clock, the printer
// file and signals. Waiting for a key blocks in poll(); nothing is drawn
// except when the program waits, and each refresh is one write.
#pragma once

#include <poll.h>
#include <termios.h>

#include <array>
#include <memory>
#include <string>

#include "platform/platform.h"
#include "platform/terminal/caps.h"
#include "platform/terminal/charset.h"
#include "platform/terminal/keys.h"
#include "platform/terminal/output.h"

namespace kelm::platform {

class TerminalPlatform : public Platform {
public:
    // Throws std::runtime_error, with a line for the user, when the terminal
    // cannot serve. Without colour_allowed it draws as on a terminal without colours.
    explicit TerminalPlatform(Files files, bool colour_allowed = true);
    ~TerminalPlatform() override;
    TerminalPlatform(const TerminalPlatform&) = delete;
    TerminalPlatform& operator=(const TerminalPlatform&) = delete;

    TextScreen& screen() override { return m_screen; }
    Files& files() override { return m_files; }
    std::optional<int> poll_key(int timeout_ms) override;
    bool hangup_requested() override;
    DateTime now() override;
    void pause_ms(int ms) override;
    void print(std::string_view bytes) override { m_printer += bytes; }
    std::optional<Failure> flush_printer() override;
    // The print command runs while keys are read: the key wait feeds it and
    // sees it end.
    void start_print_command(const std::vector<std::string>& words, std::string text) override {
        begin_print_command(words, std::move(text));
    }

    // Puts the terminal back as it was found; safe to call twice.
    void restore();

private:
    void enter();
    void leave(std::string& out);
    void raw_mode();
    void draw();
    void paint_all();
    // What the terminal shows is no longer known: the next draw repaints it all, or the notice.
    void repaint_next();
    void take_new_size();
    void show_size_notice();
    bool large_enough() const;
    void send(const std::string& bytes);
    void handle_signals();
    void suspend();
    [[noreturn]] void end_by_signal(int sig);
    // Reads what the terminal sent, waiting up to timeout_ms; false when nothing came.
    bool read_input(int timeout_ms);
    // Waits up to timeout_ms on the descriptors, the print command's as well,
    // and advances the print command; poll's answer for the descriptors given.
    int wait_on(pollfd* fds, int count, int timeout_ms);
    std::optional<int> next_key();

    TextScreen m_screen;
    Files m_files;
    std::string m_printer;
    TerminalCaps m_caps;
    CharacterSet m_charset;
    std::unique_ptr<ScreenPainter> m_painter;
    std::unique_ptr<KeyDecoder> m_keys;
    termios m_found{};  // the terminal modes as found
    std::string m_out;  // the refresh being put together
    std::string m_in;   // bytes read; those from m_in_used on not yet decoded
    std::size_t m_in_used = 0;
    int m_esc_delay_ms = 25;
    int m_rows = TextScreen::kRows;
    int m_cols = TextScreen::kMaxColumns;
    int m_drawn_columns = 0;
    int m_drawn_page = -1;
    bool m_full_redraw = true;
    bool m_notice_shown = false;
    bool m_active = false;
    bool m_print_news = false;  // the print command ended since the last key wait returned
    std::uint64_t m_drawn_version = ~0ull;
};

}  // namespace kelm::platform
