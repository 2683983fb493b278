// SPDX-License-Identifier: MIT
// The built organiser in a pseudo-terminal, read back through libvterm: keys
// are sent as the named terminal type sends them (from its terminfo entry),
// and the screen is what a user of that terminal would see.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct VTerm;
struct VTermScreen;

namespace kelm::test {

// One cell as the emulator shows it; colours are palette indexes, -1 the default.
struct TermCell {
    char32_t ch = U' ';
    int fg = -1;
    int bg = -1;
    bool bold = false;
    bool reverse = false;
    bool blink = false;
};

// CONFIG.MRT with readable module colours at the given column count.
std::vector<std::uint8_t> readable_config(int columns);

// A terminfo string capability of a terminal type ("kf1", "kcuu1"); empty when it has none.
std::string terminfo_string(const std::string& term, const char* capability);

// A folder of locales holding en_US.ISO-8859-1, made once for the tests
// (LOCPATH names it); empty when it could not be made.
std::string latin1_locale_folder();

// A terminal type as part of a test's name: "xterm-256color" -> "xterm_256color".
std::string test_name_of_term(std::string term);

class PtyHarness {
public:
    struct Options {
        int rows = 25;
        int cols = 80;
        std::string term = "xterm-256color";
        // Written as CONFIG.MRT; nothing leaves the built-in settings.
        std::optional<std::vector<std::uint8_t>> config = readable_config(80);
        // Extra environment entries ("ESCDELAY=100").
        std::vector<std::string> env;
        // The emulator reads UTF-8; without, one byte a character (the bytes
        // from 0x80 up show as the ASCII character below them).
        bool utf8 = true;
        // Largest file the program may write, in bytes (a disk that is full); 0: no limit.
        long file_size_limit = 0;
        // A data folder to share with another run; empty: a new one, removed at the end.
        std::filesystem::path data_dir;
        // Started from an interactive shell with job control (prompt "$ "), as a
        // user starts it; pid() and the exit status are then the shell's.
        bool from_shell = false;
    };

    PtyHarness();  // 80 x 25, xterm-256color, readable colours
    explicit PtyHarness(Options options);
    ~PtyHarness();
    PtyHarness(const PtyHarness&) = delete;
    PtyHarness& operator=(const PtyHarness&) = delete;

    // Starts the program in the data folder; false when it could not be started.
    bool start();

    // Presses RETURN, gives the date, skips the introduction; true at the function menu.
    bool start_at_menu(std::string_view date = "3/15/85");

    // Bytes as typed; a terminfo key ("kf1") as this terminal type sends it.
    void send(std::string_view bytes);
    void send_key(const char* capability);
    std::string terminfo(const char* capability) const { return terminfo_string(m_options.term, capability); }
    // Sends the key or bytes, waits for the program to answer (up to a second
    // and a half), then until its output goes quiet; for input that draws something.
    void press(const char* capability);
    void type(std::string_view bytes);
    // Waits for a prompt, then types the answer; false when the prompt never came.
    bool answer(std::string_view prompt, std::string_view keys);

    // Reads output until none came for quiet_ms (or max_ms passed); false on time-out.
    bool wait_quiet(int quiet_ms = 120, int max_ms = 3000);
    // Waits up to first_ms for output to begin, then until it goes quiet.
    bool settle(int first_ms = 1500);
    // Reads output until the text (UTF-8) shows anywhere on the screen.
    bool wait_for_text(std::string_view text, int max_ms = 3000);

    std::string row(int r) const;  // UTF-8, trailing blanks kept
    std::string text(int col, int row, int len) const;
    TermCell cell(int col, int row) const;
    std::string dump() const;  // every row, for failure messages

    bool cursor_visible() const { return m_cursor_visible; }
    bool alt_screen() const { return m_alt_screen; }
    const std::string& output() const { return m_output; }  // every byte the program wrote

    // A new terminal size, as a window manager would set it (TIOCSWINSZ, SIGWINCH).
    void resize(int rows, int cols);
    void signal(int sig);
    // Closes the terminal, as closing its window does.
    void hang_up();
    // Writes bytes straight into the emulator, as another program on the terminal would.
    void scribble(std::string_view bytes);
    // The cell a character written now would get: shows the colours and
    // attributes the program left the terminal in.
    TermCell probe_pen();
    // The exit status once the program has ended (output read to the end); nothing on time-out.
    std::optional<int> wait_exit(int max_ms = 5000);

    pid_t pid() const { return m_pid; }
    const std::filesystem::path& data_dir() const { return m_dir; }
    std::optional<std::vector<std::uint8_t>> read_file(const std::string& name) const;
    void write_file(const std::string& name, std::string_view bytes) const;
    const std::string& term() const { return m_options.term; }

private:
    // Reads what is ready within timeout_ms into the emulator; false when nothing came.
    bool pump(int timeout_ms);
    void reap();
    friend struct HarnessCallbacks;

    Options m_options;
    std::filesystem::path m_dir;
    bool m_own_dir = true;
    VTerm* m_vt = nullptr;
    VTermScreen* m_screen = nullptr;
    int m_master = -1;
    pid_t m_pid = -1;
    std::optional<int> m_status;
    bool m_cursor_visible = true;
    bool m_alt_screen = false;
    std::string m_output;
};

// CPU time (nanoseconds) the process has used so far, from /proc.
std::uint64_t cpu_time_ns(pid_t pid);

}  // namespace kelm::test
