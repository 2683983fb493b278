// SPDX-License-Identifier: MIT
#include "shell/help.h"

#include <algorithm>
#include <vector>

#include "console/console.h"
#include "platform/keys.h"
#include "shell/switchboard.h"
#include "storage/storage.h"

namespace kelm::shell {

namespace {

constexpr std::uint8_t kEndMark = 26;
constexpr std::uint8_t kDoubleLine = 205;

// The bytes before the first end mark; a buffer filled with end marks before
// loading thus ends its text at the file's end, or at the buffer's when the
// file is longer.
std::span<const std::uint8_t> text_before_end_mark(std::span<const std::uint8_t> buffer) {
    const auto end = std::find(buffer.begin(), buffer.end(), kEndMark);
    return buffer.first(static_cast<std::size_t>(end - buffer.begin()));
}

// Puts the console's current module back when help ends, also when a hang-up
// leaves it half way.
class ModuleRestorer {
public:
    explicit ModuleRestorer(console::Console& con) : m_con(con), m_module(con.current_module()) {}
    ~ModuleRestorer() { m_con.set_current_module(m_module); }
    ModuleRestorer(const ModuleRestorer&) = delete;
    ModuleRestorer& operator=(const ModuleRestorer&) = delete;

private:
    console::Console& m_con;
    console::Module m_module;
};

}  // namespace

std::string help_file_name(console::ScreenCode screen) {
    std::string name = "KELM00  HLP";
    if (screen.module != console::Module::kMenu) {
        name[4] = static_cast<char>('0' + console::number_of(screen.module));
        name[5] = static_cast<char>('0' + console::number_of(screen.sub));
    }
    return name;
}

// --- help ------------------------------------------------------------------------

void Help::show() {
    console::Console& con = m_con;
    con.dim_window();
    const console::ScreenCode screen = m_switchboard.current_screen();
    ModuleRestorer restorer(con);
    // The Note Pad's window for the console only: no module switch, so the resume
    // states, Num Lock and the current colour stay as they are.
    con.set_current_module(console::Module::kNotePad);
    con.select_page(1);
    con.new_page();

    m_buffer.fill(kEndMark);
    if (m_storage.load_file(help_file_name(screen), m_buffer)) {
        show_help_text(text_before_end_mark(m_buffer));
    } else {
        con.go_to_in_window(0, 0);
        con.print_string("Refer to Manual for Assistance.");
    }

    con.clear_window_line(kWindowLines);
    con.repeat_character(kDoubleLine, kWindowWidth);
    con.print_string("Press RETURN to leave help.");
    con.wait_for_key();
    con.dim_window();
    con.draw_frame();
    // The restorer makes the module current again; page 0 holds its window.
    if (console::number_of(screen.module) <= 1) con.select_page(0);
}

// Writes the text line by line from the window's top: CR starts the next line,
// LF is ignored, every other byte is written, the glyphs of the control codes
// (arrows such as 24 and 25) too. What lies beyond the window's 15 lines of 40
// columns, and the backspace that would step out of it, are left out, so a
// careless file never writes outside the window.
void Help::show_help_text(std::span<const std::uint8_t> text) {
    console::Console& con = m_con;
    int line = 0;
    int column = 0;
    con.go_to_in_window(0, 0);
    for (std::uint8_t c : text) {
        if (c == 13) {
            ++line;
            column = 0;
            if (line < kWindowLines) con.go_to_in_window(0, line);
        } else if (c != 10 && c != 8 && line < kWindowLines && column < kWindowWidth) {
            con.put_character(c);
            if (c != 7) ++column;  // the bell takes no column
        }
    }
}

// --- start-up screen -------------------------------------------------------------

void Help::show_startup_screen() {
    console::Console& con = m_con;
    con.set_video_mode(1);
    con.settings()[console::DisplaySettings::kFrameColour] = console::kStartupFrameColour;
    con.dim_window();

    con.set_current_colour(0x14);
    for (int row = 2; row <= 10; ++row) {
        con.go_to(6, row);
        con.blank_cells(26);
    }
    for (platform::Position pos : {platform::Position{8, 5}, {8, 8}, {27, 8}, {27, 5}}) {
        con.go_to(pos.col, pos.row);
        for (int i = 0; i < 3; ++i) con.put_character(kDoubleLine);
    }

    con.set_current_colour(0x4E);
    con.go_to_in_window(10, 14);
    con.blank_cells(30);
    con.print_string("* Voza Ruvirodedo");
    const struct {
        int row;
        const char* name;
    } names[] = {{16, "*    Note Pad"}, {18, "*    Rolodisk"}, {20, "*   Calculator"}};
    for (const auto& [row, name] : names) {
        con.go_to_in_window(10, row);
        con.blank_cells(20);
        con.print_string(name);
    }

    con.set_current_colour(0x4F);
    for (int row = 5; row <= 10; ++row) {
        con.go_to_in_window(13, row);
        con.blank_cells(12);
    }
    con.go_to_in_window(18, 6);
    con.print_string("by");
    con.go_to_in_window(14, 8);
    con.print_string("Ostravine");
    con.go_to_in_window(16, 3);
    con.blank_cells(6);
    con.print_string("Pintra");
}

// --- introduction ----------------------------------------------------------------

void Help::show_introduction(std::size_t text_capacity) {
    console::Console& con = m_con;
    std::vector<std::uint8_t> buffer(text_capacity, kEndMark);
    if (!buffer.empty()) m_storage.load_file("INTRO   MRT", buffer);
    const std::span<const std::uint8_t> text = text_before_end_mark(buffer);

    std::size_t pos = 0;
    for (;;) {
        // A page that fills up before the end mark is read is not the last one,
        // even when the end mark follows at once: an empty page comes after it.
        const std::size_t next = show_introduction_page(text, pos);
        const bool finished = next == text.size() + 1;
        con.clear_window_line(kIntroPageLines);
        con.print_spaces(7);
        con.print_string("Press RETURN to continue.");
        if (con.wait_for_key() == key::kEsc || finished) return;
        pos = next;
    }
}

// Clears the page and writes text lines from pos until 24 line ends are written
// or the text ends (returned as text.size() + 1). A line that wraps, or ends in
// a bare LF, fills the page's rows as well: the page then ends at row 24, so the
// text never scrolls the prompt row.
std::size_t Help::show_introduction_page(std::span<const std::uint8_t> text, std::size_t pos) {
    console::Console& con = m_con;
    for (int line = kIntroPageLines; line >= 0; --line) con.clear_window_line(line);
    int lines = 0;
    for (;;) {
        if (pos >= text.size()) return text.size() + 1;
        const std::uint8_t c = text[pos++];
        con.put_character(c);
        if (c == 13) {
            // The byte after CR, normally LF, goes out with it.
            if (pos < text.size()) con.put_character(text[pos++]);
            if (++lines == kIntroPageLines) return pos;
        }
        if (con.cursor().row >= kIntroPageLines) return pos;
    }
}

}  // namespace kelm::shell
