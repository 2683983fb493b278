// SPDX-License-Identifier: MIT
#include "console/console.h"

#include <cerrno>

#include "calendar/dates.h"
#include "calendar/fields.h"
#include "platform/keys.h"
#include "platform/printer.h"

namespace kelm::console {

namespace {

// Places text in the module windows, gathers listings and passes them to the printer, and reads
// the keys. Characters pass through put_character, which adds them to the open listing in print
// mode and otherwise shows them. The key wait also drives the background work: it collects the
// print command's result, and updates the clock and runs the alarm hook while no key is ready.
// Such drawing can come in the middle of a caller's output, so it saves the cursor and the modes
// it changes and puts them back. A listing stays at the front of the print queue until its command
// has ended.
constexpr std::uint8_t kVertical = 186;
constexpr std::uint8_t kLeftTee = 204;
constexpr std::uint8_t kHorizontal = 205;
constexpr std::uint8_t kTopTee = 203;
constexpr std::uint8_t kBottomTee = 202;

// A rectangle of cells on one screen page, with both corners included: columns 40 to 79 are 40
// cells.
struct Band {
    int page, top, left, bottom, right;
};

// The cells a module's window dims, by module, at 80 and at 40 columns.
Band dim_band(Module module, bool eighty) {
    // At 40 columns the Note Pad, the Rolodisk and the Calculator share page 1, while the other
    // modules use page 0.
    switch (module) {
    case Module::kNotePad: return eighty ? Band{0, 0, 40, 14, 79} : Band{1, 0, 0, 14, 39};
    case Module::kRolodisk: return eighty ? Band{0, 16, 40, 22, 64} : Band{1, 16, 0, 22, 24};
    case Module::kCalculator: return eighty ? Band{0, 16, 67, 22, 78} : Band{1, 16, 27, 22, 38};
    default: return {0, 0, 0, 22, 38};
    }
}

}  // namespace

Console::Console(platform::Platform& platform) : m_platform(platform) {}

void Console::set_video_mode(int mode) {
    screen().set_mode(mode);
    m_page = 0;
}

// Turning it on adds to whatever listing is still open, as after pause_print_mode. Turning it off
// clears the flag before delivery; a problem is then shown at once and waits for a key.
void Console::set_print_mode(bool on) {
    m_print_mode = on;
    if (on) return;
    if (const std::string problem = deliver_listing(); !problem.empty()) show_printer_problem(problem);
}

// Tries the longest wording first and gives up detail until one fits. "lp failed (exit status 1):
// listing kept in PRINTER.TXT" has 54 characters, so at width 40 the form without the bracket is
// taken, with 38.
std::string print_failure_notice(std::string_view command, const platform::Failure& why,
                                 const std::optional<platform::Failure>& file_problem, std::size_t width) {
    // For a command without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole name
    // is kept.
    std::string_view name = command.substr(command.rfind('/') + 1);
    const bool timed_out = why.error == ETIMEDOUT;
    const std::string what = std::string(name) + (timed_out ? " timed out" : " failed");
    const std::string detail = timed_out ? std::string() : " (" + why.reason + ")";
    if (file_problem) {
        const std::string& file = file_problem->reason;
        for (const std::string& form : {what + detail + "; " + file, what + "; " + file})
            if (form.size() <= width) return form;
        return (what + "; " + file).substr(0, width);
    }
    constexpr std::string_view kKept = ": listing kept in PRINTER.TXT";
    for (const std::string& form : {what + detail + std::string(kKept), what + std::string(kKept)})
        if (form.size() <= width) return form;
    // The name cut, so that the line still says where the listing is.
    const std::string tail = std::string(timed_out ? " timed out" : " failed") + ": kept in PRINTER.TXT";
    // Also guards the subtraction below, which is unsigned and would wrap if the tail were longer
    // than the width. " failed: kept in PRINTER.TXT" takes 28 characters, leaving 12 for the name
    // at width 40.
    if (tail.size() >= width) return tail.substr(0, width);
    return std::string(name.substr(0, width - tail.size())) + tail;
}

// Through the print command when there is one, else to PRINTER.TXT.
std::string Console::deliver_listing() {
    if (m_listing.empty()) return {};
    std::string listing = std::move(m_listing);
    // A string that has been moved from holds unspecified text, so it is emptied before the next
    // listing begins.
    m_listing.clear();
    if (!m_print_command.empty()) {
        m_print_queue.push_back(std::move(listing));
        // With more than one in the queue a command is already running; take_print_result starts
        // the next when that one ends. The empty result here means queued, not printed: a failure
        // is reported later, on the legend line.
        if (m_print_queue.size() == 1) start_printing();
        return {};
    }
    m_platform.print(listing);
    const std::optional<platform::Failure> file_problem = m_platform.flush_printer();
    return file_problem ? "Listing not printed: " + file_problem->reason : std::string();
}

// The listing is not removed here, because its text is needed again for PRINTER.TXT if the command
// fails.
void Console::start_printing() {
    m_platform.start_print_command(m_print_command, platform::text_as_utf8(m_print_queue.front()));
}

// Returns at once while the command is still running, so the key wait can call it on each round.
void Console::take_print_result() {
    const std::optional<platform::PrintEnded> ended = m_platform.print_command_ended();
    if (!ended || m_print_queue.empty()) return;
    const std::string listing = std::move(m_print_queue.front());
    m_print_queue.pop_front();
    if (ended->failure) {
        // The listing is kept as it was gathered, not in the UTF-8 form given to the command.
        m_platform.print(listing);
        const std::optional<platform::Failure> file_problem = m_platform.flush_printer();
        paint_notice(print_failure_notice(m_print_command.front(), *ended->failure, file_problem, eighty() ? 79 : 40));
        // Unlike show_printer_problem this does not wait: the next key takes the notice away and
        // still reaches its reader.
        m_notice_up = true;
    }
    // A failure does not hold up the listings behind it; the next one gets its own run of the
    // command.
    if (!m_print_queue.empty()) start_printing();
}

void Console::finish_printing() {
    if (m_print_queue.empty()) return;
    m_platform.end_print_command(kPrintEndGraceMs);
    const std::optional<platform::PrintEnded> ended = m_platform.print_command_ended();
    // The first listing is dropped when its command is known to have succeeded. If it failed, or
    // no result came, it goes to PRINTER.TXT with those that were never started.
    if (ended && !ended->failure) m_print_queue.pop_front();
    for (const std::string& listing : m_print_queue) m_platform.print(listing);
    m_print_queue.clear();
    m_platform.flush_printer();
}

// On the legend line until a key, then the legends again.
void Console::show_printer_problem(const std::string& problem) {
    paint_notice(problem);
    // The key serves to dismiss the notice and is not passed on to the caller.
    read_key();
    show_legends_again();
}

// Print mode must be off while painting, or the notice would be added to the open listing instead
// of the screen. The current colour lives in the settings, so it has to be put back as well.
void Console::paint_notice(std::string_view text) {
    const platform::Position saved = cursor();
    const std::uint8_t colour = current_colour();
    const bool highlight = m_highlight;
    const bool printing = m_print_mode;
    m_highlight = false;
    m_print_mode = false;
    set_current_colour(frame_colour());
    go_to(0, eighty() ? 24 : 23);
    // 80 cells are one row at 80 columns, but rows 23 and 24 at 40 columns, where the legends take
    // two rows.
    blank_cells(80);
    print_string(text.substr(0, eighty() ? 79 : 40));
    set_current_colour(colour);
    m_highlight = highlight;
    m_print_mode = printing;
    set_cursor(saved);
}

// show_legends puts the colour back itself, but it moves the cursor to the window's corner and
// switches highlighting off, hence the saving here.
void Console::show_legends_again() {
    const platform::Position saved = cursor();
    const bool highlight = m_highlight;
    const bool printing = m_print_mode;
    m_highlight = false;
    m_print_mode = false;
    show_legends(m_highlighted_key);
    m_highlight = highlight;
    m_print_mode = printing;
    set_cursor(saved);
}

// --- characters and strings ---------------------------------------------------

void Console::put_character(std::uint8_t c) {
    // teletype is given no colour, so the cell gets the highlight colour first. Control characters
    // below 32 fill no cell and are left out.
    if (m_highlight && c >= 32) screen().write_repeat(m_page, c, highlight_colour(), 1);
    // A line feed brings its own carriage return, on the screen and in listings alike, so callers
    // need to send just 10. The inner call passes 13 and goes no deeper.
    if (c == 10) put_character(13);
    if (m_print_mode) {
        m_listing += static_cast<char>(c);
    } else {
        screen().teletype(c);
    }
}

void Console::print_string(std::string_view s) {
    for (char c : s) put_character(static_cast<std::uint8_t>(c));
}

void Console::print_spaces(int n) {
    for (int i = 0; i < n; ++i) put_character(' ');
}

// Longer text is not cut: the count of spaces turns negative and none are printed.
void Console::print_padded(std::string_view s, int width) {
    print_string(s);
    print_spaces(width - static_cast<int>(s.size()));
}

void Console::print_two_digits(int n) { print_string(calendar::two_digits(n)); }

// --- cursor and cells -----------------------------------------------------------

void Console::go_to(int col, int row) { screen().set_cursor(m_page, {col, row}); }

// The Calculator begins one column to the right of the frame's vertical line, which is at 65, or
// at 25 with 40 columns.
platform::Position Console::window_origin() const {
    switch (m_module) {
    case Module::kNotePad: return eighty() ? platform::Position{40, 0} : platform::Position{0, 0};
    case Module::kRolodisk: return eighty() ? platform::Position{40, 16} : platform::Position{0, 16};
    case Module::kCalculator: return eighty() ? platform::Position{66, 16} : platform::Position{26, 16};
    default: return {0, 0};
    }
}

void Console::go_to_in_window(int col, int row) {
    platform::Position origin = window_origin();
    go_to(origin.col + col, origin.row + row);
}

platform::Position Console::cursor() const { return m_platform.screen().cursor(m_page); }

std::uint8_t Console::blank_colour() const {
    return m_module == Module::kMenu ? current_colour() : m_settings.module_colour(m_module);
}

void Console::blank_cells(int n) { screen().write_repeat(m_page, ' ', blank_colour(), n); }

void Console::repeat_character(std::uint8_t c, int n) { screen().write_repeat(m_page, c, current_colour(), n); }

// The widths stop short of the frame: at 80 columns the first window has 39 cells because the line
// stands in column 39, and the Rolodisk's 25 run from 40 to 64.
int Console::window_line_width() const {
    switch (m_module) {
    case Module::kNotePad: return 40;
    case Module::kRolodisk: return 25;
    case Module::kCalculator: return 14;
    default: return m_columns == 40 ? 40 : 39;
    }
}

void Console::clear_window_line(int line) {
    go_to_in_window(0, line);
    blank_cells(window_line_width());
}

void Console::clear_prompt_area() {
    for (int line = 22; line >= 18; --line) clear_window_line(line);
}

void Console::clear_bottom_prompt_line() { clear_window_line(eighty() ? 21 : 22); }

// At 80 columns there is one page and the call does nothing. A number other than 1 selects page 0.
void Console::select_page(int page) {
    if (m_columns != 40) return;
    m_page = page == 1 ? 1 : 0;
    screen().show_page(m_page);
}

void Console::dim_window() {
    m_clock_cache = 0;
    if (m_settings[DisplaySettings::kDimmingSwitch] != 0) return;
    auto& scr = screen();
    if (m_module == Module::kMenu) {
        const int pages = eighty() ? 1 : 2;
        for (int page = 0; page < pages; ++page)
            scr.set_attrs(page, {0, 0}, {scr.columns() - 1, kRows - 1}, frame_colour());
        return;
    }
    // Keeps the background and makes the text black: 0x1E becomes 0x10. On a black background that
    // would hide the text, so the frame colour is used instead.
    std::uint8_t dim = m_settings.module_colour(m_module) & 0xF0;
    if (dim == 0) dim = frame_colour();
    const Band band = dim_band(m_module, eighty());
    scr.set_attrs(band.page, {band.left, band.top}, {band.right, band.bottom}, dim);
}

void Console::draw_frame() {
    const std::uint8_t colour = current_colour();
    set_current_colour(frame_colour());
    auto single = [this](int col, int row, std::uint8_t c) {
        go_to(col, row);
        put_character(c);
    };
    auto run = [this](int col, int row, int count) {
        go_to(col, row);
        repeat_character(kHorizontal, count);
    };
    if (eighty()) {
        // The order matters: lines are drawn first and the junctions over them. Column 39 passes
        // through row 15 before its tee goes there, and the bottom tees follow the run along row
        // 23.
        for (int row = 22; row >= 0; --row) single(39, row, kVertical);
        single(39, 15, kLeftTee);
        run(40, 15, 40);
        for (int row = 22; row >= 16; --row) single(65, row, kVertical);
        single(65, 15, kTopTee);
        run(0, 23, 80);
        single(39, 23, kBottomTee);
        single(65, 23, kBottomTee);
        m_clock_cache = 0;  // the bottom line covered the clock corner
    } else {
        // At 40 columns the dividing lines are on page 1, which stays selected afterwards.
        select_page(1);
        run(0, 15, 40);
        for (int row = 22; row >= 16; --row) single(25, row, kVertical);
        single(25, 15, kTopTee);
    }
    set_current_colour(colour);
}

// With key 0 both legend lines appear whole. With another key the row is blanked and just the
// module's slot and that key's slot are drawn, highlighted. The second line starts at F5, so key
// must be 0 or at least 5.
void Console::show_legends(int key) {
    const std::uint8_t colour = current_colour();
    set_current_colour(frame_colour());
    const int legend_row = eighty() ? 24 : 23;
    go_to(0, legend_row);
    blank_cells(80);
    if (key == 0) {
        print_string(kLegendLine1);
        print_string(m_legend2);
    }
    auto print_slot = [this](std::string_view line, int from) {
        // substr throws when it starts beyond the end, so a legend too short to have this slot
        // shows nothing.
        if (from >= static_cast<int>(line.size())) return;
        highlight_on();
        print_string(line.substr(from, 9));
        highlight_off();
    };
    if (m_module != Module::kMenu) {
        const int slot = 10 * (number_of(m_module) - 1);
        go_to(slot, legend_row);
        print_slot(kLegendLine1, slot);
    }
    m_highlighted_key = key;
    if (key != 0) {
        // Slots are 10 columns wide. Key 6 reads from position 10 of the second line and is shown
        // at column 50, or at column 10 of row 24 with 40 columns.
        go_to(eighty() ? 10 * (key - 1) : 10 * (key - 5), 24);
        print_slot(m_legend2, 10 * (key - 5));
    }
    // Leaves the cursor at the window's top left corner; a caller that needs its old place must
    // save it.
    go_to_in_window(0, 0);
    set_current_colour(colour);
}

void Console::scroll_window(int first_col, int first_row, int last_col, int last_row, bool up) {
    const platform::Position origin = window_origin();
    screen().scroll(m_page, {origin.col + first_col, origin.row + first_row},
                    {origin.col + last_col, origin.row + last_row}, up, current_colour());
}

// --- listings ----------------------------------------------------------------

void Console::new_page() {
    if (m_print_mode) {
        put_character(12);
        return;
    }
    const int last = m_module == Module::kNotePad ? 14 : 22;
    // Runs upwards so that the cursor ends at the start of the top line, ready for the new page.
    for (int line = last; line >= 0; --line) clear_window_line(line);
}

void Console::print_page_heading(std::string_view title, std::uint16_t date, int page) {
    print_string(title);
    print_string(calendar::format_date(date, m_date_order));
    print_string(" - Page ");
    print_string(std::to_string(page));
}

void Console::end_listing() {
    print_string("\r\n\n*** end of list ***");
    // The form feed is sent while print mode is still on, so it closes the listing that the next
    // call delivers.
    if (m_print_mode) put_character(12);
    set_print_mode(false);
}

// --- keyboard ------------------------------------------------------------------

int Console::time_of_day() {
    const platform::DateTime now = m_platform.now();
    // Hours and minutes as one decimal number: 14:05 is 1405.
    return now.hour * 100 + now.minute;
}

int Console::milliseconds_to_next_minute() {
    const platform::DateTime now = m_platform.now();
    // At 30.250 seconds this gives 29000 + 750 + 20 = 29770; the extra 20 ms put the waking just
    // after the minute has changed.
    return (59 - now.second) * 1000 + (1000 - now.millisecond) + 20;
}

// A key found here is kept in m_pending_key until wait_for_key takes it, so asking does not lose
// it. -1 stands for no key.
bool Console::key_waiting() {
    if (m_pending_key < 0) {
        if (std::optional<int> key = m_platform.poll_key(0)) m_pending_key = *key;
    }
    return m_pending_key >= 0;
}

int Console::wait_for_key() {
    for (;;) {
        if (m_platform.hangup_requested()) throw HangupRequested{};
        take_print_result();
        // The clock and the alarm run only while no key is ready: a key typed
        // ahead goes to the reader, never to the alarm's dismissal.
        if (!key_waiting()) idle_tick();
        if (m_pending_key >= 0) {
            const int key = m_pending_key;
            // Emptied before the throw below, so a Ctrl-C is not met again by a later key wait.
            m_pending_key = -1;
            // Ctrl-C saves and leaves, as a hang-up does, wherever a key is read.
            if (key == key::kCtrlC) throw HangupRequested{};
            if (m_notice_up) {
                m_notice_up = false;
                show_legends_again();
            }
            return key;
        }
        // At 80 columns the wait ends with the minute so that the loop can update the clock; at 40
        // columns there is no clock corner to wake for.
        const int timeout = eighty() ? milliseconds_to_next_minute() : -1;
        if (std::optional<int> key = m_platform.poll_key(timeout)) m_pending_key = *key;
    }
}

int Console::read_key() {
    int key = wait_for_key();
    // Changes a to z alone; digits, accented letters and special keys come back as they are.
    if (key >= 'a' && key <= 'z') key -= 'a' - 'A';
    return key;
}

int Console::read_key_and_clear_prompt_area() {
    const int key = read_key();
    clear_prompt_area();
    return key;
}

void Console::rub_out() {
    put_character(8);
    put_character(' ');
    put_character(8);
}

// Esc and the function keys give an empty string, which the caller cannot tell from Enter in an
// empty field. With size 10 nine characters are taken, and further ones are ignored without an
// echo.
std::string Console::read_field(int size) {
    std::string text;
    for (;;) {
        const int key = wait_for_key();
        if (key == 13) return text;
        // The left arrow deletes too, as there is no moving about within the field.
        if (key == key::kBackspace || key == key::kLeft) {
            if (!text.empty()) {
                rub_out();
                text.pop_back();
            }
        } else if (key == key::kEsc || key::is_function_key(key)) {
            return {};
        } else if (!key::is_special(key) && key >= 32) {
            // Only characters are typed: a cursor key has no use in a field.
            if (static_cast<int>(text.size()) < size - 1) {
                text.push_back(static_cast<char>(key));
                put_character(static_cast<std::uint8_t>(key));
            }
        }
    }
}

void Console::idle_tick() {
    // In print mode the time would be written into the listing, so the clock waits until that is
    // over.
    if (!eighty() || m_print_mode) return;
    if (time_of_day() == m_clock_cache) return;
    const platform::Position saved = cursor();
    const bool highlight = m_highlight;
    m_highlight = false;
    go_to(0, 23);
    blank_cells(8);
    // Stored before the alarm hook runs: should the hook wait for a key, the tick inside that wait
    // finds this minute already done and does not call the hook again.
    m_clock_cache = time_of_day();
    print_string(calendar::format_time(m_clock_cache));
    if (m_alarm_hook) m_alarm_hook();
    m_highlight = highlight;
    set_cursor(saved);
}

// The setting can hold back switching on; switching off is passed on whatever it says.
void Console::set_num_lock(bool on) { m_platform.set_num_lock(on && m_settings[DisplaySettings::kNumLockSwitch] != 0); }

}  // namespace kelm::console
