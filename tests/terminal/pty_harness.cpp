// SPDX-License-Identifier: MIT
#include "terminal/pty_harness.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vterm.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include "console/display_settings.h"
#include "platform/cp437.h"

namespace kelm::test {

namespace {

using Clock = std::chrono::steady_clock;

// Runs the organiser on a pseudo-terminal and lets a test act as its user. Bytes read from the
// master side go both to a raw log and to a libvterm emulator, whose cells the tests then read as
// text and colours. Nothing is read in the background: the screen moves on only while a call such
// as wait_quiet, wait_for_text or wait_exit pumps, so a test waits before it looks. The
// constructor prepares the data folder and the emulator, start forks the program, and the
// destructor ends it and clears up.
int elapsed_ms(Clock::time_point since) {
    return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count());
}

// Gives -1 for the terminal's default colour, else the palette index. The default is tested first
// because libvterm keeps that mark beside the colour's type, so a default colour could also pass
// as an indexed one.
int colour_index(const VTermColor& c, bool foreground) {
    if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&c) : VTERM_COLOR_IS_DEFAULT_BG(&c)) return -1;
    if (VTERM_COLOR_IS_INDEXED(&c)) return c.indexed.idx;
    return -2;  // a direct colour: the program never sends one
}

// mkdtemp replaces the X's in place, so the pattern becomes the folder's name. A failure gives an
// empty path, which start() refuses.
std::filesystem::path make_temp_dir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kelm-term-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) return {};
    return pattern;
}

}  // namespace

// The emulator's callbacks: terminal modes, and its answers to the program's queries.
struct HarnessCallbacks {
    static int settermprop(VTermProp prop, VTermValue* value, void* user) {
        auto* h = static_cast<PtyHarness*>(user);
        if (prop == VTERM_PROP_CURSORVISIBLE) h->m_cursor_visible = value->boolean;
        if (prop == VTERM_PROP_ALTSCREEN) h->m_alt_screen = value->boolean;
        return 1;
    }
    static void output(const char* bytes, std::size_t len, void* user) {
        auto* h = static_cast<PtyHarness*>(user);
        // Answers go back through the master, so the program reads them as if they were typed.
        // After hang_up() there is no master and they are dropped.
        if (h->m_master >= 0) [[maybe_unused]] ssize_t n = ::write(h->m_master, bytes, len);
    }
};

namespace {
const VTermScreenCallbacks kScreenCallbacks = {
    nullptr, nullptr, nullptr, HarnessCallbacks::settermprop, nullptr, nullptr, nullptr, nullptr,
};
}  // namespace

std::vector<std::uint8_t> readable_config(int columns) {
    const console::DisplaySettings::Image image = console::readable_settings(columns).image();
    return {image.begin(), image.end()};
}

namespace {

// The folder of the made locale, removed when the tests end.
struct MadeLocales {
    std::filesystem::path folder;
    ~MadeLocales() {
        std::error_code ec;
        if (!folder.empty()) std::filesystem::remove_all(folder, ec);
    }
};

}  // namespace

std::string latin1_locale_folder() {
    // A function-local static: the locale is built on the first call, and later calls get the same
    // folder, or the same empty string after a failure.
    static const MadeLocales made = [] {
        MadeLocales m;
        m.folder = make_temp_dir();
        if (m.folder.empty()) return m;
        const std::string command =
            "localedef -i en_US -f ISO-8859-1 '" + (m.folder / "en_US.ISO-8859-1").string() + "' >/dev/null 2>&1";
        // A non-zero status removes whatever was written and empties the path, so a caller sees
        // either a finished locale or an empty string.
        if (std::system(command.c_str()) != 0) {
            std::error_code ec;
            std::filesystem::remove_all(m.folder, ec);
            m.folder.clear();
        }
        return m;
    }();
    return made.folder.string();
}

// GoogleTest allows only letters, digits and underscores in a parameter's name: "xterm-256color"
// becomes "xterm_256color".
std::string test_name_of_term(std::string term) {
    for (char& c : term)
        if (c == '-') c = '_';
    return term;
}

PtyHarness::PtyHarness() : PtyHarness(Options{}) {}

PtyHarness::PtyHarness(Options options) : m_options(std::move(options)) {
    // Only a folder made here is removed by the destructor. One given in data_dir stays, so its
    // files outlive the harness.
    m_own_dir = m_options.data_dir.empty();
    m_dir = m_own_dir ? make_temp_dir() : m_options.data_dir;
    if (m_options.config) {
        const auto& c = *m_options.config;
        write_file("CONFIG.MRT", std::string_view(reinterpret_cast<const char*>(c.data()), c.size()));
    }
    m_vt = vterm_new(m_options.rows, m_options.cols);
    vterm_set_utf8(m_vt, m_options.utf8 ? 1 : 0);
    vterm_output_set_callback(m_vt, HarnessCallbacks::output, this);
    m_screen = vterm_obtain_screen(m_vt);
    // The callbacks are set before the reset so that modes set by the reset are reported too.
    // Without the alternate screen enabled, libvterm has no second buffer to switch to.
    vterm_screen_set_callbacks(m_screen, &kScreenCallbacks, this);
    vterm_screen_enable_altscreen(m_screen, 1);
    vterm_screen_reset(m_screen, 1);
}

PtyHarness::~PtyHarness() {
    // Once m_status is set the process has been reaped and its number may belong to another, so it
    // is not killed. Otherwise the kill and the wait come before the folder is removed, so the
    // program cannot still be writing there.
    if (m_pid > 0 && !m_status) {
        ::kill(m_pid, SIGKILL);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
    }
    if (m_master >= 0) ::close(m_master);
    if (m_vt) vterm_free(m_vt);
    std::error_code ec;
    if (m_own_dir && !m_dir.empty()) std::filesystem::remove_all(m_dir, ec);
}

// True means that the process was forked, not that the program runs: a failed chdir or exec shows
// later as exit status 126 or 127 from wait_exit().
bool PtyHarness::start() {
    if (m_dir.empty()) return false;
    winsize ws{};
    ws.ws_row = static_cast<unsigned short>(m_options.rows);
    ws.ws_col = static_cast<unsigned short>(m_options.cols);
    const pid_t pid = ::forkpty(&m_master, nullptr, nullptr, &ws);
    if (pid < 0) return false;
    if (pid == 0) {
        if (::chdir(m_dir.c_str()) != 0) ::_exit(126);
        for (const char* name :
             {"ESCDELAY", "LINES", "COLUMNS", "LC_ALL", "LC_CTYPE", "LOCPATH", "TERMINFO", "NCURSES_NO_UTF8_ACS"})
            ::unsetenv(name);
        ::setenv("TERM", m_options.term.c_str(), 1);
        ::setenv("LANG", "C.UTF-8", 1);
        // Applied after the settings above, so a test's entry can replace TERM or LANG. putenv
        // keeps the pointer itself; the child's copy of the strings lasts until exec.
        for (const std::string& entry : m_options.env) ::putenv(const_cast<char*>(entry.c_str()));
        // The limit survives exec, so it binds the program, and the shell if there is one.
        if (m_options.file_size_limit > 0) {
            const rlimit limit{static_cast<rlim_t>(m_options.file_size_limit), static_cast<rlim_t>(m_options.file_size_limit)};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        if (m_options.from_shell) {
            ::setenv("PS1", "$ ", 1);
            ::unsetenv("ENV");
            ::execl("/bin/sh", "sh", "-i", static_cast<char*>(nullptr));
        }
        ::execl(KELM_BINARY, KELM_BINARY, static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // With from_shell this is the shell's process, so signal() and wait_exit() act on the shell,
    // not on the organiser it runs. Close-on-exec keeps the master out of programs started later,
    // which would otherwise hold this terminal open after hang_up().
    m_pid = pid;
    ::fcntl(m_master, F_SETFD, FD_CLOEXEC);
    if (m_options.from_shell) {
        if (!wait_for_text("$ ")) return false;
        send(KELM_BINARY "\r");
    }
    return true;
}

bool PtyHarness::start_at_menu(std::string_view date) {
    if (!start() || !wait_for_text("Press RETURN.")) return false;
    send("\r");
    if (!wait_for_text("MM/DD/YY >> ")) return false;
    send(date);
    send("\r");
    if (!wait_for_text("Press I for introduction")) return false;
    send("\r");
    return wait_for_text("Select Function 1 thru 4 >> ") && wait_quiet();
}

// A write may take only part of the bytes, so the rest is sent in further turns. A failure ends
// the sending without a report.
void PtyHarness::send(std::string_view bytes) {
    while (!bytes.empty() && m_master >= 0) {
        const ssize_t n = ::write(m_master, bytes.data(), bytes.size());
        if (n <= 0) return;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

void PtyHarness::send_key(const char* capability) { send(terminfo_string(m_options.term, capability)); }

void PtyHarness::press(const char* capability) {
    send_key(capability);
    settle();
}

void PtyHarness::type(std::string_view bytes) {
    send(bytes);
    settle();
}

// True says that the prompt was seen and the keys were sent, not that the program has acted on
// them.
bool PtyHarness::answer(std::string_view prompt, std::string_view keys) {
    if (!wait_for_text(prompt)) return false;
    wait_quiet();
    send(keys);
    return true;
}

// The first pump allows up to first_ms for the reply to begin, and wait_quiet() then follows it to
// its end. A key that changes nothing only costs the wait.
bool PtyHarness::settle(int first_ms) {
    pump(first_ms);
    return wait_quiet();
}

// True only when bytes arrived. False covers a timeout, a hung-up master and a closed slave side
// alike, so callers cannot tell these apart.
bool PtyHarness::pump(int timeout_ms) {
    if (m_master < 0) return false;
    pollfd fd{m_master, POLLIN, 0};
    if (::poll(&fd, 1, timeout_ms) <= 0) return false;
    char buffer[65536];
    const ssize_t n = ::read(m_master, buffer, sizeof buffer);
    if (n <= 0) return false;  // EIO: every slave descriptor is closed
    m_output.append(buffer, static_cast<std::size_t>(n));
    vterm_input_write(m_vt, buffer, static_cast<std::size_t>(n));
    return true;
}

bool PtyHarness::wait_quiet(int quiet_ms, int max_ms) {
    const auto start = Clock::now();
    while (pump(quiet_ms)) {
        // Checked only after bytes have arrived, so false means output was still coming after
        // max_ms. Silence gives true, even from a program that has ended.
        if (elapsed_ms(start) > max_ms) return false;
    }
    vterm_screen_flush_damage(m_screen);
    return true;
}

bool PtyHarness::wait_for_text(std::string_view text, int max_ms) {
    const auto start = Clock::now();
    for (;;) {
        // The screen is searched before the clock is checked, so text already there, even from an
        // earlier step, matches at once. Rows are joined by line ends, so text that wraps onto the
        // next row is not found.
        if (dump().find(text) != std::string::npos) return true;
        if (elapsed_ms(start) > max_ms) return false;
        pump(20);
    }
}

TermCell PtyHarness::cell(int col, int row) const {
    VTermScreenCell c{};
    TermCell out;
    // A position outside the screen gives a default TermCell.
    if (!vterm_screen_get_cell(m_screen, VTermPos{row, col}, &c)) return out;
    out.ch = c.chars[0] ? c.chars[0] : U' ';
    out.fg = colour_index(c.fg, true);
    out.bg = colour_index(c.bg, false);
    out.bold = c.attrs.bold;
    out.reverse = c.attrs.reverse;
    out.blink = c.attrs.blink;
    return out;
}

// The length counts cells, not bytes: one cell holding ║ adds three bytes of UTF-8.
std::string PtyHarness::text(int col, int row, int len) const {
    std::string out;
    for (int i = 0; i < len; ++i) platform::append_utf8(out, cell(col + i, row).ch);
    return out;
}

std::string PtyHarness::row(int r) const {
    int rows = 0, cols = 0;
    vterm_get_size(m_vt, &rows, &cols);
    return text(0, r, cols);
}

std::string PtyHarness::dump() const {
    int rows = 0, cols = 0;
    vterm_get_size(m_vt, &rows, &cols);
    std::string out;
    for (int r = 0; r < rows; ++r) out += row(r) + "\n";
    return out;
}

void PtyHarness::resize(int rows, int cols) {
    winsize ws{};
    ws.ws_row = static_cast<unsigned short>(rows);
    ws.ws_col = static_cast<unsigned short>(cols);
    // The emulator takes the new size first, so that the program's redraw is read at that size.
    // The kernel raises SIGWINCH itself only when the size changes; the explicit signal comes in
    // either case.
    vterm_set_size(m_vt, rows, cols);
    ::ioctl(m_master, TIOCSWINSZ, &ws);
    signal(SIGWINCH);
}

void PtyHarness::signal(int sig) {
    if (m_pid > 0 && !m_status) ::kill(m_pid, sig);
}

// Closing the master hangs up the terminal, for which the kernel sends SIGHUP to the session's
// leader.
void PtyHarness::hang_up() {
    if (m_master >= 0) ::close(m_master);
    m_master = -1;
}

// Goes to the emulator alone: the program does not know of it and the output log does not hold it,
// so the screen then differs from what the program believes.
void PtyHarness::scribble(std::string_view bytes) {
    vterm_input_write(m_vt, bytes.data(), bytes.size());
    vterm_screen_flush_damage(m_screen);
}

TermCell PtyHarness::probe_pen() {
    VTermPos pos{};
    // The position is taken before the X is written, since writing moves the cursor. The cell then
    // holds the colours the program left selected, but its old character is lost.
    vterm_state_get_cursorpos(vterm_obtain_state(m_vt), &pos);
    scribble("X");
    return cell(pos.col, pos.row);
}

void PtyHarness::reap() {
    if (m_pid <= 0 || m_status) return;
    int status = 0;
    if (::waitpid(m_pid, &status, WNOHANG) != m_pid) return;
    // An end by signal becomes 128 plus its number, as in a shell: SIGKILL, 9, gives 137.
    m_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::optional<int> PtyHarness::wait_exit(int max_ms) {
    const auto start = Clock::now();
    while (!m_status) {
        reap();
        if (m_status) break;
        if (elapsed_ms(start) > max_ms) return std::nullopt;
        // Pumping while waiting keeps the program from blocking on a full terminal buffer. Without
        // a master, pump() returns at once, so the poll provides the pause.
        if (!pump(20) && m_master < 0) ::poll(nullptr, 0, 20);
    }
    // Output written just before the end may still be in the terminal, so it is drained before the
    // screen is read.
    while (pump(50)) {
    }
    vterm_screen_flush_damage(m_screen);
    return m_status;
}

std::optional<std::vector<std::uint8_t>> PtyHarness::read_file(const std::string& name) const {
    std::ifstream in(m_dir / name, std::ios::binary);
    if (!in) return std::nullopt;
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void PtyHarness::write_file(const std::string& name, std::string_view bytes) const {
    std::ofstream out(m_dir / name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::uint64_t cpu_time_ns(pid_t pid) {
    std::ifstream sched("/proc/" + std::to_string(pid) + "/schedstat");
    std::uint64_t ns = 0;
    if (sched >> ns) return ns;
    // Without scheduler statistics: user and system time in clock ticks.
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    // The command name stands in parentheses and may itself hold spaces or a parenthesis, so
    // counting starts after the last one. The first field there is number 3, which makes user time
    // 14 and system time 15.
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream fields(line.substr(close + 2));
    std::string field;
    std::uint64_t utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14) utime = std::stoull(field);
        if (i == 15) stime = std::stoull(field);
    }
    // At 100 ticks a second a tick is 10,000,000 ns, so 3 user and 2 system ticks give 50,000,000.
    return (utime + stime) * (1000000000ull / static_cast<std::uint64_t>(::sysconf(_SC_CLK_TCK)));
}

}  // namespace kelm::test
