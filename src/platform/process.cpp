// SPDX-License-Identifier: MIT
#include "platform/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <utility>

// Starts programs directly from lists of words and follows them in different ways. run_collecting
// and run_attached block until the command ends, the first moving its input and output through
// exchange, and both can pass ending signals on to it meanwhile. RunningCommand is driven from the
// caller's poll loop: advance feeds input, looks for the end and enforces the deadline, and
// take_status records the outcome. These three start their child through spawn, which resets its
// signals; start_detached forks twice instead and waits just for the short-lived middle process.
extern char** environ;

namespace kelm::platform {

namespace {

// The pointers lead into the strings of words, so words must stay alive and unchanged while the
// result is used. The closing null is what exec takes as the end of the arguments.
std::vector<char*> argv_of(const std::vector<std::string>& words) {
    std::vector<char*> argv;
    for (const std::string& w : words) argv.push_back(const_cast<char*>(w.c_str()));
    argv.push_back(nullptr);
    return argv;
}

// Waits again when a signal interrupts the wait. Returns pid, or -1 with errno set, in which case
// status holds nothing of use.
pid_t wait_for(pid_t pid, int& status) {
    pid_t done;
    do done = ::waitpid(pid, &status, 0);
    while (done < 0 && errno == EINTR);
    return done;
}

// The status a shell and a failed exec in the child give a program not found.
constexpr int kNotFound = 127;

// The failure of a call that set errno, named after the command.
Failure call_failure(const std::string& name, int error) { return {error, name + ": " + std::strerror(error)}; }

// Nothing for an exit with status 0, else how the command ended, in words that
// leave the command's name to the caller.
std::optional<Failure> outcome(int status) {
    if (WIFEXITED(status)) {
        if (WEXITSTATUS(status) == 0) return std::nullopt;
        if (WEXITSTATUS(status) == kNotFound) return Failure{0, "not found"};
        return Failure{0, "exit status " + std::to_string(WEXITSTATUS(status))};
    }
    if (WIFSIGNALED(status)) return Failure{0, "ended by signal " + std::to_string(WTERMSIG(status))};
    return Failure{0, "did not end"};
}

// A look for the command's end, where the system cannot tell it by a descriptor.
constexpr int kLookMs = 50;

// A descriptor that becomes readable when the child ends; -1 where the system has none.
int exit_descriptor(pid_t pid) {
#ifdef SYS_pidfd_open
    // An older kernel may refuse the call; the result is then -1 too, and wait_ms falls back to
    // short looks.
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
    (void)pid;
    return -1;
#endif
}

// The child's signals as a fresh program finds them; in a session of its own
// where asked, so that it has no controlling terminal and a hang-up of ours
// does not reach it.
struct SpawnAttributes {
    posix_spawnattr_t attr;
    explicit SpawnAttributes(bool own_session) {
        posix_spawnattr_init(&attr);
        sigset_t all, none;
        sigfillset(&all);
        sigemptyset(&none);
        // Ignored signals and the signal mask survive exec, so without these two a command would
        // inherit, for instance, the ignored SIGPIPE that the terminal code sets.
        posix_spawnattr_setsigdefault(&attr, &all);
        posix_spawnattr_setsigmask(&attr, &none);
        posix_spawnattr_setflags(
            &attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | (own_session ? POSIX_SPAWN_SETSID : 0));
    }
    ~SpawnAttributes() { posix_spawnattr_destroy(&attr); }
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;
};

// Starts the command with the file actions, then frees them; the error number
// of the start, or 0.
int spawn(const std::vector<std::string>& words, posix_spawn_file_actions_t& actions, bool own_session, pid_t& pid) {
    SpawnAttributes attributes(own_session);
    std::vector<char*> argv = argv_of(words);
    // posix_spawnp searches PATH for a name without a slash, and returns its error number instead
    // of setting errno.
    const int error = posix_spawnp(&pid, argv[0], &actions, &attributes.attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return error;
}

// Feeds the input and collects the output at once, so that neither side can
// block the other on a full buffer; a reader that stops early ends the feeding.
std::string exchange(int to_child, int from_child, std::string_view input) {
    std::string out;
    // Closing at once gives the command an immediate end of input.
    if (input.empty()) ::close(to_child), to_child = -1;
    char buffer[65536];
    while (from_child >= 0) {
        // Built anew on each round, so that revents is 0 when poll is interrupted and neither
        // branch below runs on old results. The output comes first because a count of 1 then
        // leaves out a closed input.
        pollfd fds[2] = {{from_child, POLLIN, 0}, {to_child, POLLOUT, 0}};
        if (::poll(fds, to_child >= 0 ? 2 : 1, -1) < 0 && errno != EINTR) break;
        if (to_child >= 0 && (fds[1].revents & (POLLOUT | POLLERR | POLLHUP))) {
            const ssize_t n = ::send(to_child, input.data(), input.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0) input.remove_prefix(static_cast<std::size_t>(n));
            // An error such as EPIPE means that nobody reads any more: the rest of the input is
            // dropped and the next line closes the socket, while the output is still collected.
            if (n < 0 && errno != EINTR && errno != EAGAIN) input = {};
            if (input.empty()) ::close(to_child), to_child = -1;
        }
        if (fds[0].revents & (POLLIN | POLLERR | POLLHUP)) {
            const ssize_t n = ::read(from_child, buffer, sizeof buffer);
            if (n > 0) out.append(buffer, static_cast<std::size_t>(n));
            // The loop ends here, at the end of the output and not at the end of the input; input
            // still unsent by then is given up.
            if (n == 0 || (n < 0 && errno != EINTR)) ::close(from_child), from_child = -1;
        }
    }
    if (to_child >= 0) ::close(to_child);
    if (from_child >= 0) ::close(from_child);
    return out;
}

// The command in the foreground that ending signals go on to, and the last one passed on.
volatile sig_atomic_t g_foreground = 0;
// Nothing sets this back to 0, so it outlives the command that the signal went to.
volatile sig_atomic_t g_passed_on = 0;

void pass_on(int sig) {
    g_passed_on = sig;
    // The test for above 0 matters: kill with 0 would signal our own process group.
    if (g_foreground > 0) ::kill(g_foreground, sig);
}

// While it lives, the ending signals this process does not ignore go on to
// the command instead of ending this process.
class SignalsPassedOn {
public:
    SignalsPassedOn(pid_t pid, EndingSignals signals) : m_active(signals == EndingSignals::kPassOn) {
        if (!m_active) return;
        // Set before the handlers go in, so that the first signal caught already has a target.
        g_foreground = pid;
        struct sigaction act {};
        act.sa_handler = pass_on;
        sigemptyset(&act.sa_mask);
        // Restarts an interrupted read or waitpid; poll is not restarted even so, which is why
        // exchange accepts EINTR.
        act.sa_flags = SA_RESTART;
        for (std::size_t i = 0; i < kEnding.size(); ++i) {
            ::sigaction(kEnding[i], nullptr, &m_old[i]);
            // A signal ignored from outside, such as SIGHUP under nohup, stays ignored.
            if (m_old[i].sa_handler != SIG_IGN) ::sigaction(kEnding[i], &act, nullptr);
        }
    }
    ~SignalsPassedOn() {
        if (!m_active) return;
        // The old handling returns before the target is cleared; the other way round, a signal in
        // between would be caught and go nowhere.
        for (std::size_t i = 0; i < kEnding.size(); ++i) ::sigaction(kEnding[i], &m_old[i], nullptr);
        g_foreground = 0;
    }
    SignalsPassedOn(const SignalsPassedOn&) = delete;
    SignalsPassedOn& operator=(const SignalsPassedOn&) = delete;

private:
    static constexpr std::array<int, 3> kEnding{SIGINT, SIGTERM, SIGHUP};
    bool m_active;
    std::array<struct sigaction, 3> m_old{};
};

}  // namespace

int passed_on_signal() { return g_passed_on; }

Expected<Collected> run_collecting(const std::vector<std::string>& words, std::string_view input,
                                   EndingSignals signals) {
    int in[2], out[2];
    if (words.empty()) return Failure{ENOENT, "no command"};
    // A socket pair and not a pipe, because send can then suppress SIGPIPE and avoid blocking call
    // by call. Close-on-exec keeps our end out of the child: a copy of it there would hold the
    // command's own input open, and it would never see the end.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, in) != 0) return call_failure(words[0], errno);
    if (::pipe2(out, O_CLOEXEC) != 0) {
        // Kept aside because the closes below may change errno.
        const int error = errno;
        ::close(in[0]);
        ::close(in[1]);
        return call_failure(words[0], error);
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The copies made by dup2 do not carry close-on-exec, so just descriptors 0 and 1 reach the
    // program.
    posix_spawn_file_actions_adddup2(&actions, in[1], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    pid_t pid = 0;
    const int error = spawn(words, actions, false, pid);
    ::close(in[1]);
    ::close(out[1]);
    if (error != 0) {
        ::close(in[0]);
        ::close(out[0]);
        return call_failure(words[0], error);
    }
    const SignalsPassedOn passing(pid, signals);
    Collected result;
    // This relies on our copy of out[1] being closed above; while it was open, the read could
    // never meet the end of the output.
    result.out = exchange(in[0], out[0], input);
    int status = 0;
    result.status = wait_for(pid, status) == pid && WIFEXITED(status) ? WEXITSTATUS(status) : exit_status::kInternal;
    return result;
}

Expected<Collected> run_attached(const std::vector<std::string>& words, EndingSignals signals) {
    if (words.empty()) return Failure{ENOENT, "no command"};
    // Left empty, so the child keeps our descriptors 0, 1 and 2.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    pid_t pid = 0;
    const int error = spawn(words, actions, false, pid);
    if (error != 0) return call_failure(words[0], error);
    const SignalsPassedOn passing(pid, signals);
    Collected result;
    int status = 0;
    result.status = wait_for(pid, status) == pid && WIFEXITED(status) ? WEXITSTATUS(status) : exit_status::kInternal;
    return result;
}

RunningCommand::RunningCommand(const std::vector<std::string>& words, std::string input, int time_limit_ms)
    : m_data(std::move(input)), m_deadline(Clock::now() + std::chrono::milliseconds(time_limit_ms)) {
    // Over until the start has succeeded, so that after an early return the destructor and advance
    // have no process to touch.
    m_over = true;
    if (words.empty()) {
        m_failure = Failure{0, "no command"};
        return;
    }
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        m_failure = Failure{errno, std::strerror(errno)};
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    // Descriptor 1 is already /dev/null at this point, as the actions run in the order they were
    // added.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    const int error = spawn(words, actions, true, m_pid);
    ::close(ends[1]);
    if (error != 0) {
        ::close(ends[0]);
        m_failure = Failure{error, error == ENOENT ? std::string("not found") : std::strerror(error)};
        return;
    }
    m_over = false;
    m_input = ends[0];
    ::fcntl(m_input, F_SETFL, ::fcntl(m_input, F_GETFL) | O_NONBLOCK);
    m_exit_fd = exit_descriptor(m_pid);
    if (m_data.empty()) close_input();
}

RunningCommand::~RunningCommand() {
    // Killing also reaps the child, so an abandoned command leaves no zombie.
    if (!m_over) end_group(Failure{0, "ended"});
}

void RunningCommand::add_poll_fds(std::vector<pollfd>& fds) const {
    if (m_over) return;
    if (m_input >= 0) fds.push_back({m_input, POLLOUT, 0});
    if (m_exit_fd >= 0) fds.push_back({m_exit_fd, POLLIN, 0});
}

int RunningCommand::wait_ms() const {
    if (m_over) return -1;
    // Rounded up, since 0.4 ms cut to 0 would make the caller's poll return at once, over and
    // over, until the deadline. The clamp keeps the value within int and never below 0, which poll
    // would take as no limit.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(m_deadline - Clock::now()).count();
    const int ms = static_cast<int>(std::clamp<decltype(left)>(left, 0, 1 << 30));
    // With 3000 ms left and no exit descriptor this gives 50, so the end is noticed soon after it
    // comes.
    return m_exit_fd >= 0 ? ms : std::min(ms, kLookMs);
}

bool RunningCommand::advance() {
    if (m_over) return true;
    while (m_input >= 0 && m_fed < m_data.size()) {
        const ssize_t n = ::send(m_input, m_data.data() + m_fed, m_data.size() - m_fed, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            m_fed += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            // The socket is full for now; what is left waits for the next advance, and m_fed
            // remembers where to go on.
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
            close_input();  // the command has stopped reading
        }
    }
    // Closing is what tells the command that its input is complete.
    if (m_input >= 0 && m_fed >= m_data.size()) close_input();
    int status = 0;
    // Looked at before the deadline, so a command that has ended by itself is reported by its own
    // status even if its time has run out meanwhile.
    const pid_t done = ::waitpid(m_pid, &status, WNOHANG);
    if (done == m_pid) {
        take_status(status);
    } else if (done < 0 && errno != EINTR) {
        m_over = true;
        m_failure = Failure{errno, std::strerror(errno)};
        close_input();
    } else if (Clock::now() >= m_deadline) {
        end_group(Failure{ETIMEDOUT, "timed out"});
    }
    return m_over;
}

void RunningCommand::finish(int ms) {
    // The time allowed here can shorten the command's limit but not extend it.
    const auto until = std::min(m_deadline, Clock::now() + std::chrono::milliseconds(ms));
    while (!advance()) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now()).count();
        if (left <= 0) {
            end_group(Failure{0, "stopped at the end"});
            return;
        }
        std::vector<pollfd> fds;
        add_poll_fds(fds);
        // Bounded by wait_ms as well, so that without an exit descriptor the loop still looks
        // every 50 ms.
        const int wait = std::min(wait_ms(), static_cast<int>(left));
        if (fds.empty())
            ::poll(nullptr, 0, wait);
        else
            ::poll(fds.data(), fds.size(), wait);
    }
}

// The whole group killed, then the command's end taken.
void RunningCommand::end_group(Failure why) {
    ::kill(-m_pid, SIGKILL);
    // SIGKILL cannot be caught or ignored, so the command cannot refuse to end and hold up this
    // blocking wait.
    int status = 0;
    wait_for(m_pid, status);
    take_status(status);
    // Must follow take_status, which has just set "ended by signal 9"; the reason for the kill,
    // such as "timed out", replaces it.
    m_failure = std::move(why);
}

void RunningCommand::take_status(int status) {
    m_over = true;
    m_failure = outcome(status);
    close_input();
    if (m_exit_fd >= 0) ::close(m_exit_fd);
    // Marked as closed, since the number may soon belong to another file.
    m_exit_fd = -1;
}

void RunningCommand::close_input() {
    if (m_input >= 0) ::close(m_input);
    m_input = -1;
}

std::optional<Failure> start_detached(const std::vector<std::string>& words) {
    if (words.empty()) return Failure{0, "no command"};
    // Built before the fork, because allocating memory in the child is not allowed where other
    // threads may hold the allocator's lock.
    std::vector<char*> argv = argv_of(words);
    const pid_t middle = ::fork();
    if (middle < 0) return call_failure(words[0], errno);
    if (middle == 0) {
        // Only calls that are safe after fork from here on.
        ::setsid();
        // The grandchild does not lead the new session, so opening a terminal cannot make it its
        // controlling one.
        if (::fork() == 0) {
            const int null = ::open("/dev/null", O_RDWR);
            for (int fd = 0; fd <= 2; ++fd) ::dup2(null, fd);
            // If 0, 1 or 2 was free, open may have returned one of them, and that one must stay
            // open.
            if (null > 2) ::close(null);
            sigset_t none;
            sigemptyset(&none);
            ::sigprocmask(SIG_SETMASK, &none, nullptr);
            // Ignored signals would otherwise stay ignored after exec; the calls for SIGKILL and
            // SIGSTOP just fail.
            for (int sig = 1; sig < NSIG; ++sig) ::signal(sig, SIG_DFL);
            ::execvp(argv[0], argv.data());
            ::_exit(kNotFound);
        }
        ::_exit(0);
    }
    int status = 0;
    // Reaps the middle process, which exits at once; the orphaned grandchild is then adopted and
    // reaped by the system.
    if (wait_for(middle, status) != middle) return call_failure(words[0], errno);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return Failure{0, words[0] + ": could not be started"};
    return std::nullopt;
}

}  // namespace kelm::platform
