// SPDX-License-Identifier: MIT
#include "platform/terminal/terminal.h"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <stdexcept>
#include <vector>

#include "platform/exit_status.h"
#include "platform/keys.h"
#include "platform/printer.h"
#include "platform/process.h"

namespace kelm::platform {

namespace {

volatile std::sig_atomic_t g_hangup = 0;
volatile std::sig_atomic_t g_continued = 0;
volatile std::sig_atomic_t g_resized = 0;
volatile std::sig_atomic_t g_stop = 0;
volatile std::sig_atomic_t g_fatal = 0;
int g_wake_pipe[2] = {-1, -1};

constexpr int kCtrlZ = 26;

// The signals that ask the organiser to stop: it saves everything, as at a hang-up.
constexpr int kStopSignals[] = {SIGHUP, SIGTERM, SIGINT, SIGQUIT};
// The other signals that end a program: the terminal is put back, nothing
// is saved, and the program ends by the signal at its next wait for a key,
// so that a save under way finishes first.
constexpr int kEndSignals[] = {SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU, SIGVTALRM, SIGPROF};

// Only sets flags, and wakes the key wait.
void on_signal(int sig) {
    const int saved = errno;
    if (sig == SIGCONT)
        g_continued = 1;
    else if (sig == SIGWINCH)
        g_resized = 1;
    else if (sig == SIGTSTP)
        g_stop = 1;
    else if (sig == SIGHUP || sig == SIGTERM || sig == SIGINT || sig == SIGQUIT)
        g_hangup = 1;
    else
        g_fatal = sig;
    if (g_wake_pipe[1] >= 0) {
        const char byte = 0;
        [[maybe_unused]] ssize_t n = ::write(g_wake_pipe[1], &byte, 1);
    }
    errno = saved;
}

void handle_signal(int sig) {
    struct sigaction sa {};
    sa.sa_handler = on_signal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(sig, &sa, nullptr);
}

void install_signal_handlers() {
    if (::pipe2(g_wake_pipe, O_NONBLOCK | O_CLOEXEC) != 0) g_wake_pipe[0] = g_wake_pipe[1] = -1;
    for (int sig : kStopSignals) handle_signal(sig);
    for (int sig : kEndSignals) handle_signal(sig);
    for (int sig : {SIGCONT, SIGWINCH, SIGTSTP}) handle_signal(sig);
    // A broken pipe and a file over its size limit fail the write instead,
    // which the saves report.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
}

void drain_wake_pipe() {
    char bytes[64];
    while (g_wake_pipe[0] >= 0 && ::read(g_wake_pipe[0], bytes, sizeof bytes) > 0) {
    }
}

// Only the character type is taken from the user's locale; where that is the
// plain C locale (no language set, as in many containers and remote shells),
// UTF-8. An 8-bit locale (ISO-8859-1) is kept: the terminal is then spoken to
// in its character set.
void use_ctype_locale() {
    std::setlocale(LC_CTYPE, "");
    if (std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0) return;
    const char* ctype = std::setlocale(LC_CTYPE, nullptr);
    if (ctype && (std::strcmp(ctype, "C") == 0 || std::strcmp(ctype, "POSIX") == 0))
        std::setlocale(LC_CTYPE, "C.UTF-8");
}

// The locale's character set, with the terminal's line-drawing set where it
// can be selected and left again, or needs no selecting.
CharacterSet terminal_character_set(const TerminalCaps& caps) {
    const bool selects = !caps.draw.smacs.empty() && !caps.draw.rmacs.empty();
    const bool plain = caps.draw.smacs.empty() && caps.draw.rmacs.empty();
    return locale_character_set(selects || plain ? caps.acsc : std::string(), selects);
}

ColourMode colour_mode(int colours, bool colour_allowed) {
    if (!colour_allowed || colours < 8) return ColourMode::kNone;
    return colours >= 16 ? ColourMode::kSixteen : ColourMode::kEight;
}

int esc_delay_ms() {
    const char* value = std::getenv("ESCDELAY");
    if (!value || !*value) return 25;
    return std::clamp(std::atoi(value), 0, 10000);
}

}  // namespace

TerminalPlatform::TerminalPlatform(Files files, bool colour_allowed) : m_files(std::move(files)) {
    use_ctype_locale();
    Expected<TerminalCaps> caps = load_terminal_caps();
    if (!caps) throw std::runtime_error(caps.failure().reason);
    m_caps = std::move(*caps);
    m_charset = terminal_character_set(m_caps);
    m_painter = std::make_unique<ScreenPainter>(m_caps.draw, colour_mode(m_caps.colours, colour_allowed), m_charset);
    m_keys = std::make_unique<KeyDecoder>(m_caps.keys, m_charset);
    m_esc_delay_ms = esc_delay_ms();
    ::tcgetattr(STDIN_FILENO, &m_found);
    install_signal_handlers();
    take_new_size();
    m_active = true;
    enter();
}

TerminalPlatform::~TerminalPlatform() {
    flush_printer();
    restore();
}

// Raw modes, the alternate screen, keypad mode and the line-drawing set made
// ready where it is used; the strings go out with the next refresh, which
// draws everything.
void TerminalPlatform::enter() {
    raw_mode();
    m_out += m_caps.smcup;
    m_out += m_caps.smkx;
    if (m_charset.uses_line_drawing()) m_out += m_caps.enacs;
    repaint_next();
}

void TerminalPlatform::repaint_next() {
    m_full_redraw = true;
    m_notice_shown = false;
}

// Every key byte reaches the program as it is typed (Ctrl-C and Ctrl-Z too),
// and output goes out unchanged, so a line feed only moves down.
void TerminalPlatform::raw_mode() {
    termios t = m_found;
    t.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    t.c_cflag |= CS8;
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    ::tcsetattr(STDIN_FILENO, TCSADRAIN, &t);
}

// The terminal's own colours, the cursor shown, keypad mode and the
// alternate screen off. A terminal without one is cleared, so that the
// organiser's last screen does not stay under the shell's prompt; one that
// cannot clear gets the cursor on its last row.
void TerminalPlatform::leave(std::string& out) {
    m_painter->reset_pen(out);
    if (m_caps.rmcup.empty()) out += m_caps.draw.clear.empty() ? m_caps.draw.cup(m_rows - 1, 0) : m_caps.draw.clear;
    out += m_caps.cnorm;
    out += m_caps.rmkx;
    out += m_caps.rmcup;
    m_painter->forget();
}

void TerminalPlatform::restore() {
    if (!m_active) return;
    m_active = false;
    m_out.clear();
    leave(m_out);
    send(m_out);
    m_out.clear();
    ::tcsetattr(STDIN_FILENO, TCSADRAIN, &m_found);
}

// Ctrl-Z or a stop signal: the terminal put back, the program stopped as a
// stop signal does; when continued, everything is drawn again.
void TerminalPlatform::suspend() {
    restore();
    std::signal(SIGTSTP, SIG_DFL);
    ::kill(0, SIGTSTP);  // in an orphaned process group this does nothing
    handle_signal(SIGTSTP);
    m_active = true;
    enter();
}

// A signal that ends the program without a save: the terminal put back, then
// the signal's own end, so whoever waits for the program sees it.
void TerminalPlatform::end_by_signal(int sig) {
    restore();
    std::signal(sig, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(sig);
    ::_exit(exit_status::kBySignal + sig);
}

void TerminalPlatform::handle_signals() {
    if (g_fatal) end_by_signal(g_fatal);
    if (g_stop) {
        g_stop = 0;
        if (m_active) suspend();
    }
}

// Writes the bytes whole; a terminal that has gone counts as a hang-up.
void TerminalPlatform::send(const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(STDOUT_FILENO, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && errno == EAGAIN) {
            pollfd fd{STDOUT_FILENO, POLLOUT, 0};
            ::poll(&fd, 1, 100);
        } else {
            g_hangup = 1;
            return;
        }
    }
}

bool TerminalPlatform::large_enough() const { return m_rows >= TextScreen::kRows && m_cols >= m_screen.columns(); }

void TerminalPlatform::show_size_notice() {
    m_painter->reset_pen(m_out);
    m_out += m_caps.draw.clear.empty() ? m_caps.draw.cup(0, 0) : m_caps.draw.clear;
    m_out += "Kelm needs a terminal of";
    m_out += m_caps.draw.cup(1, 0);
    m_out += std::to_string(m_screen.columns()) + " x " + std::to_string(TextScreen::kRows) + "; please enlarge it.";
    m_out += m_caps.draw.cup(0, 0);
    m_painter->forget();
    m_notice_shown = true;
}

// The whole layout on a cleared terminal, whatever it showed before (after a
// resize, a stop, or the notice).
void TerminalPlatform::paint_all() {
    m_full_redraw = false;
    m_painter->reset_pen(m_out);
    if (m_caps.draw.clear.empty()) {
        m_painter->forget();
    } else {
        m_out += m_caps.draw.clear;
        m_painter->cleared();
    }
    m_painter->paint(m_screen, ~0u, m_rows, m_cols, m_out);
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
        raw_mode();
        repaint_next();
    }
    for (int bells = m_screen.take_bells(); bells > 0; --bells) m_out += m_caps.bel;
    const int page = m_screen.shown_page();
    const std::uint32_t rows = m_screen.take_changed_rows(page);
    if (!large_enough()) {
        if (!m_notice_shown) show_size_notice();
        m_full_redraw = true;
    } else {
        m_notice_shown = false;
        if (m_screen.columns() != m_drawn_columns || page != m_drawn_page) m_full_redraw = true;
        if (m_full_redraw)
            paint_all();
        else if (m_screen.version() != m_drawn_version)
            m_painter->paint(m_screen, rows, m_rows, m_cols, m_out);
        m_drawn_version = m_screen.version();
        m_drawn_columns = m_screen.columns();
        m_drawn_page = page;
    }
    if (m_out.empty()) return;
    send(m_out);
    m_out.clear();
}

// The terminal's size; the next draw repaints (or shows the notice).
void TerminalPlatform::take_new_size() {
    winsize ws{};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
        m_rows = ws.ws_row;
        m_cols = ws.ws_col;
    } else if (m_caps.rows > 0 && m_caps.cols > 0) {
        m_rows = m_caps.rows;
        m_cols = m_caps.cols;
    }
    repaint_next();
}

int TerminalPlatform::wait_on(pollfd* fds, int count, int timeout_ms) {
    if (!m_print) return ::poll(fds, static_cast<nfds_t>(count), timeout_ms);
    std::vector<pollfd> all(fds, fds + count);
    m_print->add_poll_fds(all);
    const int print_ms = m_print->wait_ms();
    if (print_ms >= 0 && (timeout_ms < 0 || print_ms < timeout_ms)) timeout_ms = print_ms;
    const int ready = ::poll(all.data(), all.size(), timeout_ms);
    std::copy_n(all.begin(), count, fds);
    if (advance_print_command()) m_print_news = true;
    if (ready <= 0) return ready;
    int mine = 0;
    for (int i = 0; i < count; ++i) mine += fds[i].revents != 0;
    return mine;
}

bool TerminalPlatform::read_input(int timeout_ms) {
    pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {g_wake_pipe[0], POLLIN, 0}};
    if (wait_on(fds, g_wake_pipe[0] >= 0 ? 2 : 1, timeout_ms) <= 0) return false;
    if (fds[1].revents & POLLIN) drain_wake_pipe();
    if (fds[0].revents & POLLIN) {
        char bytes[4096];
        const ssize_t n = ::read(STDIN_FILENO, bytes, sizeof bytes);
        if (n > 0) {
            if (m_in_used == m_in.size()) {
                m_in.clear();
                m_in_used = 0;
            }
            m_in.append(bytes, static_cast<std::size_t>(n));
            return true;
        }
        if (n == 0 || (errno != EINTR && errno != EAGAIN)) g_hangup = 1;
        return false;
    }
    if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) g_hangup = 1;
    return false;
}

// The next key of what was read. Bytes that may begin a longer key wait the
// short Esc delay for the rest; Ctrl-Z suspends and is no key.
std::optional<int> TerminalPlatform::next_key() {
    using Clock = std::chrono::steady_clock;
    while (m_in_used < m_in.size()) {
        KeyDecoder::Result r = m_keys->next(std::string_view(m_in).substr(m_in_used), false);
        if (r.incomplete) {
            const auto until = Clock::now() + std::chrono::milliseconds(m_esc_delay_ms);
            bool more = false;
            for (auto left = m_esc_delay_ms; !more && left > 0 && !g_hangup;) {
                more = read_input(left);
                left = static_cast<int>(
                    std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count());
            }
            if (more) continue;
            r = m_keys->next(std::string_view(m_in).substr(m_in_used), true);
        }
        m_in_used += r.used;
        if (!r.key) continue;
        if (*r.key == kCtrlZ) {
            suspend();
            continue;
        }
        return r.key;
    }
    return std::nullopt;
}

std::optional<int> TerminalPlatform::poll_key(int timeout_ms) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms < 0 ? 0 : timeout_ms);
    for (;;) {
        handle_signals();
        if (g_hangup) return std::nullopt;
        if (m_print_news) {
            m_print_news = false;
            return std::nullopt;
        }
        // Keys typed ahead (a paste) are taken before the screen is drawn again,
        // and a look for a key without waiting leaves the drawing to the wait
        // that follows, so the clock or other idle work joins the same refresh.
        const bool waits = timeout_ms != 0;
        const bool typed_ahead = m_in_used < m_in.size();
        if (waits && !typed_ahead) draw();
        if (std::optional<int> key = next_key()) return key;
        if (waits && typed_ahead) draw();  // what was read held no key
        int wait = timeout_ms < 0 ? -1 : 0;
        if (timeout_ms > 0) {
            wait = static_cast<int>(
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
            if (wait <= 0) return std::nullopt;
        }
        if (!read_input(wait) && timeout_ms == 0) return std::nullopt;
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

// The pause ends early only for a signal; the print command goes on meanwhile.
void TerminalPlatform::pause_ms(int ms) {
    using Clock = std::chrono::steady_clock;
    handle_signals();
    draw();
    const auto until = Clock::now() + std::chrono::milliseconds(ms);
    for (int left = ms; left > 0;) {
        pollfd fd{g_wake_pipe[0], POLLIN, 0};
        if (wait_on(&fd, g_wake_pipe[0] >= 0 ? 1 : 0, left) > 0) {
            drain_wake_pipe();
            break;
        }
        left = static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now()).count());
    }
    handle_signals();
}

std::optional<Failure> TerminalPlatform::flush_printer() {
    std::optional<Failure> problem = append_to_printer_file(m_files.data_dir(), m_printer);
    m_printer.clear();
    return problem;
}

}  // namespace kelm::platform
