// The terminal: the screen model drawn through ncursesw, keys decoded through
// terminfo, the local clock, the printer file and signals. Waiting for a key
// blocks in poll(); nothing is drawn except when the program waits.
#pragma once

#include <array>
#include <cwchar>
#include <map>
#include <string>

#include "platform/platform.h"

namespace kelm::platform {

class TerminalPlatform : public Platform {
public:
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
    std::string flush_printer() override;

    // Ends curses and puts the terminal back as it was found; safe to call twice.
    void restore();

private:
    void draw();
    void start_full_redraw();
    void take_new_size();
    void draw_cell(int row, int col, const Cell& cell);
    void show_size_notice();
    bool large_enough() const;
    std::uint8_t shown_colour(std::uint8_t attr) const;
    bool invisible(std::uint8_t attr) const;
    short pair_for(std::uint8_t attr);
    // Turns what ncurses read into a key code; nothing for what is not a key.
    std::optional<int> decode(int status, unsigned ch);
    std::optional<int> decode_escape();
    std::optional<wint_t> next_byte();
    void define_extra_keys();
    void wait_for_input(int timeout_ms);

    TextScreen m_screen;
    Files m_files;
    std::string m_printer;
    std::array<Cell, TextScreen::kRows * TextScreen::kMaxColumns> m_drawn{};
    std::array<short, 256> m_pairs{};
    std::map<int, int> m_defined;  // ncurses code of a defined sequence -> key code
    short m_next_pair = 1;
    bool m_colour_allowed = true;
    bool m_colour16 = false;
    bool m_pairs_short = false;
    int m_drawn_columns = 0;
    bool m_full_redraw = true;
    bool m_notice_shown = false;
    bool m_active = false;
    std::uint64_t m_drawn_version = ~0ull;
};

// Holds the data folder for this process; false, with the reason in why, when
// another organiser has it or the lock cannot be taken.
bool lock_data_folder(const std::string& dir, std::string* why = nullptr);

}  // namespace kelm::platform
