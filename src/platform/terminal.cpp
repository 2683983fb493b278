#include "platform/terminal.h"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <cwchar>

#include <ncursesw/curses.h>

#include "platform/cp437.h"
#include "platform/keys.h"
#include "platform/printer.h"

namespace kelm::platform {

namespace {

volatile std::sig_atomic_t g_hangup = 0;
volatile std::sig_atomic_t g_continued = 0;
volatile std::sig_atomic_t g_resized = 0;
int g_wake_pipe[2] = {-1, -1};

void on_signal(int sig) {
    const int saved = errno;
    if (sig == SIGCONT)
        g_continued = 1;
    else if (sig == SIGWINCH)
        g_resized = 1;
    else
        g_hangup = 1;
    if (g_wake_pipe[1] >= 0) {
        const char byte = 0;
        [[maybe_unused]] ssize_t n = ::write(g_wake_pipe[1], &byte, 1);
    }
    errno = saved;
}

void install_signal_handlers() {
    if (::pipe2(g_wake_pipe, O_NONBLOCK | O_CLOEXEC) != 0) g_wake_pipe[0] = g_wake_pipe[1] = -1;
    struct sigaction sa {};
    sa.sa_handler = on_signal;
    sigemptyset(&sa.sa_mask);
    // SIGWINCH too, before ncurses starts, so that a resize also wakes the key
    // wait however close to its start it comes; the new size is then taken here.
    for (int sig : {SIGHUP, SIGTERM, SIGCONT, SIGWINCH}) sigaction(sig, &sa, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
}

void drain_wake_pipe() {
    char bytes[64];
    while (g_wake_pipe[0] >= 0 && ::read(g_wake_pipe[0], bytes, sizeof bytes) > 0) {
    }
}

// Colour adapter order (blue = 1, red = 4) to curses order (red = 1, blue = 4).
constexpr std::array<short, 8> kCursesColour = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                                COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

struct DefinedKey {
    const char* sequence;
    int code;
};

// Keypad keys in application mode, and Alt+digit for the function keys that
// desktop terminals keep for themselves.
// clang-format off
constexpr DefinedKey kDefinedKeys[] = {
    {"\033Op", '0'}, {"\033Oq", '1'}, {"\033Or", '2'}, {"\033Os", '3'}, {"\033Ot", '4'},
    {"\033Ou", '5'}, {"\033Ov", '6'}, {"\033Ow", '7'}, {"\033Ox", '8'}, {"\033Oy", '9'},
    {"\033On", '.'}, {"\033Ok", '+'}, {"\033Om", '-'}, {"\033Oj", '*'}, {"\033Oo", '/'},
    {"\033OM", key::kEnter}, {"\033OX", '='},
    {"\0331", key::kF1}, {"\0332", key::kF2}, {"\0333", key::kF3}, {"\0334", key::kF4},
    {"\0335", key::kF5}, {"\0336", key::kF6}, {"\0337", key::kF7}, {"\0338", key::kF8},
    {"\0339", key::kF9}, {"\0330", key::kF10},
};
// clang-format on

int curses_key_code(int code) {
    if (code >= KEY_F(1) && code <= KEY_F(10)) return key::kF1 + code - KEY_F(1);
    switch (code) {
    case KEY_HOME:
    case KEY_A1: return key::kHome;
    case KEY_UP: return key::kUp;
    case KEY_PPAGE:
    case KEY_A3: return key::kPgUp;
    case KEY_LEFT: return key::kLeft;
    case KEY_RIGHT: return key::kRight;
    case KEY_END:
    case KEY_C1: return key::kEnd;
    case KEY_DOWN: return key::kDown;
    case KEY_NPAGE:
    case KEY_C3: return key::kPgDn;
    case KEY_IC: return key::kIns;
    case KEY_DC: return key::kDel;
    case KEY_BACKSPACE: return key::kBackspace;
    case KEY_ENTER: return key::kEnter;
    default: return -1;
    }
}

// The user's locale; where that is the plain C locale (no language set, as in
// many containers and remote shells), UTF-8 characters, because the box lines
// cannot be shown otherwise and today's terminals take UTF-8.
void use_utf8_locale() {
    std::setlocale(LC_ALL, "");
    if (std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0) return;
    const char* ctype = std::setlocale(LC_CTYPE, nullptr);
    if (ctype && (std::strcmp(ctype, "C") == 0 || std::strcmp(ctype, "POSIX") == 0))
        std::setlocale(LC_CTYPE, "C.UTF-8");
}

}  // namespace

bool lock_data_folder(const std::string& dir, std::string* why) {
    // Any lock file that cannot be opened or locked (a folder or a link in its
    // place, another user's file, an error) refuses, as a held lock does.
    const std::string path = dir + "/.kelm.lock";
    auto refuse = [why](std::string reason) {
        if (why) *why = std::move(reason);
        return false;
    };
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd < 0) return refuse(".kelm.lock cannot be opened: " + failure_reason(errno));
    struct stat st {};
    const bool plain = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    const bool locked = plain && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    if (!locked) {
        ::close(fd);
        return refuse(plain ? "another Kelm is already running in this folder" : ".kelm.lock is not a plain file");
    }
    return true;  // the descriptor stays open, and the lock held, until the process ends
}

TerminalPlatform::TerminalPlatform(Files files, bool colour_allowed)
    : m_files(std::move(files)), m_colour_allowed(colour_allowed) {
    use_utf8_locale();
    install_signal_handlers();
    if (!std::getenv("ESCDELAY")) set_escdelay(25);
    initscr();
    m_active = true;
    raw();
    noecho();
    nonl();
    keypad(stdscr, TRUE);
    nodelay(stdscr, TRUE);
    meta(stdscr, TRUE);
    define_extra_keys();
    if (m_colour_allowed && has_colors()) {
        start_color();
        // Pair 0 keeps the terminal's own colours, so ncurses need not set them back
        // after every refresh; every shown combination gets a pair of its own.
        use_default_colors();
        m_colour16 = COLORS >= 16 && COLOR_PAIRS > 16 * 16 - 16;
        const int combinations = m_colour16 ? 16 * 16 : 8 * 8;
        m_pairs_short = COLOR_PAIRS <= combinations;
    }
    m_pairs.fill(-1);
}

// Binds the sequences of kDefinedKeys to key codes that ncurses does not use:
// above KEY_MAX ncurses also numbers the terminal's extended keys (Ctrl+Up and
// the like), so a fixed code could turn one of those into a digit.
void TerminalPlatform::define_extra_keys() {
    int code = KEY_MAX + 1;
    for (const DefinedKey& k : kDefinedKeys) {
        // A sequence that the terminal description names already keeps its code,
        // which then means this key (the keypad's "1" rather than its "lower left").
        if (const int existing = key_defined(k.sequence); existing != 0) {
            if (existing > 0) m_defined[existing] = k.code;
            continue;
        }
        for (;; ++code) {
            char* bound = keybound(code, 0);
            if (!bound) break;
            std::free(bound);
        }
        if (define_key(k.sequence, code) == OK) m_defined[code] = k.code;
        ++code;
    }
}

TerminalPlatform::~TerminalPlatform() {
    flush_printer();
    restore();
}

void TerminalPlatform::restore() {
    if (!m_active) return;
    m_active = false;
    curs_set(1);
    endwin();
}

// The colour byte as this terminal can show it: all sixteen colours each way,
// or on eight-colour terminals the dark colours (a bright foreground is bold).
std::uint8_t TerminalPlatform::shown_colour(std::uint8_t attr) const {
    return m_colour16 ? attr : static_cast<std::uint8_t>(attr & 0x77);
}

// Text in its own background colour cannot be seen; where the terminal has too
// few colour pairs for every combination it is drawn as a blank in a pair that
// has that background, which looks the same and saves the pairs.
bool TerminalPlatform::invisible(std::uint8_t attr) const {
    const std::uint8_t shown = shown_colour(attr);
    return m_pairs_short && (shown & 15) == (shown >> 4) && (m_colour16 || (attr & 8) == 0);
}

short TerminalPlatform::pair_for(std::uint8_t attr) {
    if (!m_colour_allowed || !has_colors()) return 0;
    std::uint8_t key = shown_colour(attr);
    if (invisible(attr)) key = static_cast<std::uint8_t>((key & 0xF0) | ((key >> 4) ^ 7));
    if (m_pairs[key] >= 0) return m_pairs[key];
    if (m_next_pair >= COLOR_PAIRS) return 0;
    const short pair = m_next_pair++;
    const int fg = key & 15;
    const int bg = key >> 4;
    const short cfg = static_cast<short>(kCursesColour[fg & 7] + (fg >= 8 ? 8 : 0));
    const short cbg = static_cast<short>(kCursesColour[bg & 7] + (bg >= 8 ? 8 : 0));
    init_pair(pair, cfg, cbg);
    m_pairs[key] = pair;
    return pair;
}

void TerminalPlatform::draw_cell(int row, int col, const Cell& cell) {
    const bool hidden = invisible(cell.attr);
    wchar_t text[2] = {hidden ? L' ' : static_cast<wchar_t>(cp437_to_unicode(cell.ch)), L'\0'};
    attr_t attrs = A_NORMAL;
    if (!m_colour16 && (cell.attr & 8)) attrs |= A_BOLD;
    if (!m_colour_allowed || !has_colors()) attrs = (cell.attr & 0x70) ? A_REVERSE : A_NORMAL;
    cchar_t cc;
    setcchar(&cc, text, attrs, pair_for(cell.attr), nullptr);
    mvadd_wch(row, col, &cc);
}

bool TerminalPlatform::large_enough() const { return LINES >= TextScreen::kRows && COLS >= m_screen.columns(); }

void TerminalPlatform::show_size_notice() {
    erase();
    mvaddstr(0, 0, "Kelm needs a terminal of");
    mvprintw(1, 0, "%d x %d; please enlarge it.", m_screen.columns(), TextScreen::kRows);
    move(0, 0);
    clearok(curscr, TRUE);
    refresh();
    m_notice_shown = true;
}

// The next draw repaints every cell and the whole terminal, whatever ncurses
// believes is on it (after a resize, a stop, or the notice).
void TerminalPlatform::start_full_redraw() {
    m_full_redraw = false;
    erase();
    clearok(curscr, TRUE);
}

void TerminalPlatform::draw() {
    if (!m_active || g_hangup) return;
    if (g_resized) {
        g_resized = 0;
        take_new_size();
    }
    if (g_continued) {
        g_continued = 0;
        // The shell may have reset the terminal modes while the program was stopped.
        reset_prog_mode();
        m_full_redraw = true;
        m_notice_shown = false;
    }
    for (int bells = m_screen.take_bells(); bells > 0; --bells) beep();
    if (!large_enough()) {
        if (!m_notice_shown) show_size_notice();
        m_full_redraw = true;
        return;
    }
    m_notice_shown = false;
    const int columns = m_screen.columns();
    if (columns != m_drawn_columns) m_full_redraw = true;
    const bool full = m_full_redraw;
    if (full)
        start_full_redraw();
    else if (m_screen.version() == m_drawn_version)
        return;
    const int page = m_screen.shown_page();
    for (int row = 0; row < TextScreen::kRows; ++row) {
        for (int col = 0; col < columns; ++col) {
            const Cell& cell = m_screen.cell(page, {col, row});
            Cell& drawn = m_drawn[row * TextScreen::kMaxColumns + col];
            if (!full && cell == drawn) continue;
            draw_cell(row, col, cell);
            drawn = cell;
        }
    }
    const Position cursor = m_screen.cursor(page);
    move(cursor.row, cursor.col);
    refresh();
    m_drawn_version = m_screen.version();
    m_drawn_columns = columns;
}

// Tells ncurses the terminal's new size, and repaints (or shows the notice).
void TerminalPlatform::take_new_size() {
    winsize ws{};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0)
        resize_term(ws.ws_row, ws.ws_col);
    m_full_redraw = true;
    m_notice_shown = false;
}

// Reads the next byte when one is there already; a key code counts as none
// and is left for the next read.
std::optional<wint_t> TerminalPlatform::next_byte() {
    wint_t ch;
    const int status = wget_wch(stdscr, &ch);
    if (status == ERR) return std::nullopt;
    if (status == KEY_CODE_YES) {
        ungetch(static_cast<int>(ch));
        return std::nullopt;
    }
    return ch;
}

// An Esc that ncurses did not match to a key. Alone it is the Esc key. Followed
// at once by more bytes it starts a sequence of a key this program has no use
// for (a CSI or SS3 sequence, or Alt with a key): that sequence is read and
// dropped, and what follows it is left for the next read.
std::optional<int> TerminalPlatform::decode_escape() {
    wint_t ch;
    int status = wget_wch(stdscr, &ch);
    if (status == ERR) return key::kEsc;
    if (status == OK && ch == 27) {
        // Esc twice: the second may start a sequence (Alt with a cursor key);
        // when nothing follows it, it is a second Esc.
        status = wget_wch(stdscr, &ch);
        if (status == ERR) {
            unget_wch(27);
            return key::kEsc;
        }
    }
    if (status == KEY_CODE_YES) return std::nullopt;  // Alt with a key that ncurses knows
    if (ch == 'O') {
        next_byte();  // SS3: one final byte
    } else if (ch == '[') {
        // CSI: parameter and intermediate bytes up to a final byte; the Linux
        // console's function keys put a second '[' before theirs.
        std::optional<wint_t> c = next_byte();
        if (c == L'[') c = next_byte();
        for (int count = 0; c && *c >= 0x20 && *c <= 0x3F && count < 32; ++count) c = next_byte();
        if (c && (*c < 0x40 || *c > 0x7E)) unget_wch(*c);
    }
    return std::nullopt;
}

std::optional<int> TerminalPlatform::decode(int status, unsigned ch) {
    if (status == KEY_CODE_YES) {
        if (ch == static_cast<unsigned>(KEY_RESIZE)) {
            m_full_redraw = true;
            m_notice_shown = false;
            draw();
            return std::nullopt;
        }
        if (auto it = m_defined.find(static_cast<int>(ch)); it != m_defined.end()) return it->second;
        const int code = curses_key_code(static_cast<int>(ch));
        if (code < 0) return std::nullopt;
        return code;
    }
    if (ch == 27) return decode_escape();
    if (ch == 127) return key::kBackspace;
    if (ch == 10) return key::kEnter;
    if (ch < 127) return static_cast<int>(ch);
    if (std::optional<std::uint8_t> byte = unicode_to_cp437(static_cast<char32_t>(ch))) return *byte;
    return std::nullopt;
}

void TerminalPlatform::wait_for_input(int timeout_ms) {
    pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {g_wake_pipe[0], POLLIN, 0}};
    const int n = ::poll(fds, g_wake_pipe[0] >= 0 ? 2 : 1, timeout_ms);
    if (n > 0 && (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL))) g_hangup = 1;
    if (n > 0 && (fds[1].revents & POLLIN)) drain_wake_pipe();
}

std::optional<int> TerminalPlatform::poll_key(int timeout_ms) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms < 0 ? 0 : timeout_ms);
    for (;;) {
        if (g_hangup) return std::nullopt;
        draw();
        wint_t ch;
        const int status = wget_wch(stdscr, &ch);
        if (status != ERR) {
            if (std::optional<int> key = decode(status, ch)) return key;
            continue;
        }
        if (timeout_ms == 0) return std::nullopt;
        int wait = -1;
        if (timeout_ms > 0) {
            wait = static_cast<int>(
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
            if (wait <= 0) return std::nullopt;
        }
        wait_for_input(wait);
    }
}

bool TerminalPlatform::hangup_requested() { return g_hangup != 0; }

DateTime TerminalPlatform::now() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    std::tm tm{};
    localtime_r(&ts.tv_sec, &tm);
    return DateTime{tm.tm_year + 1900,
                    tm.tm_mon + 1,
                    tm.tm_mday,
                    tm.tm_hour,
                    tm.tm_min,
                    tm.tm_sec,
                    static_cast<int>(ts.tv_nsec / 1000000)};
}

void TerminalPlatform::pause_ms(int ms) {
    draw();
    pollfd fd{g_wake_pipe[0], POLLIN, 0};
    if (::poll(&fd, g_wake_pipe[0] >= 0 ? 1 : 0, ms) > 0) drain_wake_pipe();
}

std::string TerminalPlatform::flush_printer() {
    std::string problem = append_to_printer_file(m_files.data_dir(), m_printer);
    m_printer.clear();
    return problem;
}

}  // namespace kelm::platform
