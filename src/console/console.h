// SPDX-License-Identifier: MIT
// The console: the 25-row colour screen divided into module windows, the frame,
// the clock corner and the legend lines; the keyboard readers and field input;
// and the printer routing of listings. Every character shown or printed goes
// through put_character, so a listing reaches the printer by one flag.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "calendar/dates.h"
#include "console/display_settings.h"
#include "platform/platform.h"

namespace kelm::console {

// Raised by the key wait when the terminal hangs up, a termination is asked
// for, or Ctrl-C is pressed: the organiser saves everything and ends.
struct HangupRequested {};

// The legend line's word on a listing the print command did not print (why:
// "exit status 1", or the time limit's ETIMEDOUT): the command's name, what
// happened and that the listing is kept in PRINTER.TXT, or why it could not
// be (file_problem), in at most width characters.
std::string print_failure_notice(std::string_view command, const platform::Failure& why,
                                 const std::optional<platform::Failure>& file_problem, std::size_t width);

class Console {
public:
    static constexpr int kRows = 25;
    static constexpr std::string_view kLegendLine1 = "F1-TIME   F2-NOTES  F3-ROLDK  F4-CALC   ";

    explicit Console(platform::Platform& platform);

    platform::Platform& platform() { return m_platform; }
    platform::TextScreen& screen() { return m_platform.screen(); }
    DisplaySettings& settings() { return m_settings; }
    const DisplaySettings& settings() const { return m_settings; }

    // --- state ------------------------------------------------------------
    int columns() const { return m_columns; }
    void set_columns(int columns) { m_columns = columns; }
    Module current_module() const { return m_module; }
    void set_current_module(Module module) { m_module = module; }
    std::uint8_t current_colour() const { return m_settings.colour(DisplaySettings::kCurrentColour); }
    void set_current_colour(std::uint8_t colour) { m_settings[DisplaySettings::kCurrentColour] = colour; }
    std::uint8_t frame_colour() const { return m_settings.frame_colour(); }
    std::uint8_t highlight_colour() const { return m_settings.colour(DisplaySettings::kHighlightColour); }
    int selected_page() const { return m_page; }
    bool print_mode() const { return m_print_mode; }
    // Turning print mode off ends the listing: it goes to the printer, and a
    // listing that could not be printed is reported in the prompt area.
    void set_print_mode(bool on);
    // Print mode off with the listing kept open, to go on with it later.
    void pause_print_mode() { m_print_mode = false; }
    // Sends the listing printed so far: to PRINTER.TXT, empty when it was
    // written, else why not; or to the print command, which runs while keys
    // are read, one listing after the other. A listing the command does not
    // print is kept in PRINTER.TXT, and the legend line says so until the next key.
    std::string deliver_listing();
    // At the end of a run: the print command gets a short while to finish,
    // then is ended; whatever it did not print is kept in PRINTER.TXT.
    void finish_printing();
    static constexpr int kPrintEndGraceMs = 2000;
    // The print command's words; none: listings are appended to PRINTER.TXT.
    void set_print_command(std::vector<std::string> words) { m_print_command = std::move(words); }
    calendar::DateOrder date_order() const { return m_date_order; }
    void set_date_order(calendar::DateOrder order) { m_date_order = order; }
    void set_legend_line2(std::string_view legend) { m_legend2 = legend; }
    int highlighted_key() const { return m_highlighted_key; }
    void clear_clock_cache() { m_clock_cache = 0; }

    // Sets the video mode: 1 for 40 columns (two pages), 3 for 80.
    void set_video_mode(int mode);

    // --- characters and strings -------------------------------------------
    void put_character(std::uint8_t c);
    void print_string(std::string_view s);
    void print_spaces(int n);
    void print_padded(std::string_view s, int width);
    void new_line() { put_character(10); }
    void print_blank() { put_character(' '); }
    void print_comma() { print_string(", "); }
    void print_slash() { put_character('/'); }
    void print_two_digits(int n);
    // The echo of a character taken back: back one column, a blank, back again.
    void rub_out();

    // --- cursor and cells --------------------------------------------------
    void go_to(int col, int row);
    void go_to_in_window(int col, int row);
    platform::Position window_origin() const;
    platform::Position cursor() const;
    void set_cursor(platform::Position pos) { go_to(pos.col, pos.row); }
    void blank_cells(int n);
    void repeat_character(std::uint8_t c, int n);
    void clear_window_line(int line);
    void clear_option_line() { clear_window_line(18); }
    void clear_prompt_area();
    void clear_bottom_prompt_line();
    void highlight_on() { m_highlight = true; }
    void highlight_off() { m_highlight = false; }
    void select_page(int page);
    void dim_window();
    void draw_frame();
    void show_legends(int key);
    // Scrolls window rows first..last of cols first_col..last_col by a line, up or down.
    void scroll_window(int first_col, int first_row, int last_col, int last_row, bool up);

    // --- listings ----------------------------------------------------------
    void new_page();
    void end_listing();
    // The heading line of a numbered listing page: title (ending in "Printed on "), date, " - Page " n.
    void print_page_heading(std::string_view title, std::uint16_t date, int page);

    // --- keyboard ----------------------------------------------------------
    int wait_for_key();
    int read_key();
    int read_key_and_clear_prompt_area();
    bool key_waiting();
    // Reads a line of at most size - 1 characters at the cursor; empty when cancelled.
    std::string read_field(int size);
    void idle_tick();
    int time_of_day();
    void set_num_lock(bool on);

    // Run when the clock corner is redrawn, after the clock: the alarm check.
    void set_alarm_hook(std::function<void()> hook) { m_alarm_hook = std::move(hook); }

private:
    int window_line_width() const;
    int milliseconds_to_next_minute();
    std::uint8_t blank_colour() const;
    void show_printer_problem(const std::string& problem);
    // The legend line holds the text until the legends are shown again.
    void paint_notice(std::string_view text);
    void show_legends_again();
    // The next listing waiting for the print command, given to it.
    void start_printing();
    // How the print command ended, once it has: a failure keeps its listing.
    void take_print_result();
    bool eighty() const { return m_columns == 80; }

    platform::Platform& m_platform;
    DisplaySettings m_settings;
    int m_columns = 0;
    Module m_module = Module::kMenu;
    int m_page = 0;
    bool m_highlight = false;
    bool m_print_mode = false;
    std::string m_listing;
    std::vector<std::string> m_print_command;
    std::deque<std::string> m_print_queue;  // for the print command; the first is the one it prints
    bool m_notice_up = false;               // a notice on the legend line until the next key
    calendar::DateOrder m_date_order = calendar::DateOrder::kMonthDayYear;
    std::string m_legend2;
    int m_highlighted_key = 0;
    int m_clock_cache = 0;
    int m_pending_key = -1;
    std::function<void()> m_alarm_hook;
};

}  // namespace kelm::console
