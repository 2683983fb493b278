#include "platform/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace kelm::platform {

namespace {

std::vector<char*> argv_of(const std::vector<std::string>& words) {
    std::vector<char*> argv;
    for (const std::string& w : words) argv.push_back(const_cast<char*>(w.c_str()));
    argv.push_back(nullptr);
    return argv;
}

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

std::optional<Failure> outcome(const std::string& name, int status) {
    if (WIFEXITED(status)) {
        if (WEXITSTATUS(status) == 0) return std::nullopt;
        if (WEXITSTATUS(status) == kNotFound) return Failure{0, name + ": not found"};
        return Failure{0, name + ": exit status " + std::to_string(WEXITSTATUS(status))};
    }
    if (WIFSIGNALED(status)) return Failure{0, name + ": ended by signal " + std::to_string(WTERMSIG(status))};
    return Failure{0, name + ": did not end"};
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
    const int error = posix_spawnp(&pid, argv[0], &actions, &attributes.attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return error;
}

// Writes all of the input; a reader that stops early ends the writing, without SIGPIPE.
void send_all(int fd, std::string_view input) {
    while (!input.empty()) {
        const ssize_t n = ::send(fd, input.data(), input.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        input.remove_prefix(static_cast<std::size_t>(n));
    }
}

// Feeds the input and collects the output at once, so that neither side can
// block the other on a full buffer; a reader that stops early ends the feeding.
std::string exchange(int to_child, int from_child, std::string_view input) {
    std::string out;
    if (input.empty()) ::close(to_child), to_child = -1;
    char buffer[65536];
    while (from_child >= 0) {
        pollfd fds[2] = {{from_child, POLLIN, 0}, {to_child, POLLOUT, 0}};
        if (::poll(fds, to_child >= 0 ? 2 : 1, -1) < 0 && errno != EINTR) break;
        if (to_child >= 0 && (fds[1].revents & (POLLOUT | POLLERR | POLLHUP))) {
            const ssize_t n = ::send(to_child, input.data(), input.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0) input.remove_prefix(static_cast<std::size_t>(n));
            if (n < 0 && errno != EINTR && errno != EAGAIN) input = {};
            if (input.empty()) ::close(to_child), to_child = -1;
        }
        if (fds[0].revents & (POLLIN | POLLERR | POLLHUP)) {
            const ssize_t n = ::read(from_child, buffer, sizeof buffer);
            if (n > 0) out.append(buffer, static_cast<std::size_t>(n));
            if (n == 0 || (n < 0 && errno != EINTR)) ::close(from_child), from_child = -1;
        }
    }
    if (to_child >= 0) ::close(to_child);
    if (from_child >= 0) ::close(from_child);
    return out;
}

}  // namespace

Expected<Collected> run_collecting(const std::vector<std::string>& words, std::string_view input) {
    int in[2], out[2];
    if (words.empty()) return Failure{ENOENT, "no command"};
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, in) != 0) return call_failure(words[0], errno);
    if (::pipe2(out, O_CLOEXEC) != 0) {
        const int error = errno;
        ::close(in[0]);
        ::close(in[1]);
        return call_failure(words[0], error);
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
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
    Collected result;
    result.out = exchange(in[0], out[0], input);
    int status = 0;
    result.status = wait_for(pid, status) == pid && WIFEXITED(status) ? WEXITSTATUS(status) : exit_status::kInternal;
    return result;
}

std::optional<Failure> run_with_input(const std::vector<std::string>& words, std::string_view input) {
    if (words.empty()) return Failure{0, "no command"};
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return call_failure(words[0], errno);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = 0;
    const int error = spawn(words, actions, true, pid);
    ::close(ends[1]);
    if (error != 0) {
        ::close(ends[0]);
        if (error == ENOENT) return Failure{error, words[0] + ": not found"};
        return call_failure(words[0], error);
    }
    send_all(ends[0], input);
    ::close(ends[0]);
    int status = 0;
    if (wait_for(pid, status) < 0) return call_failure(words[0], errno);
    return outcome(words[0], status);
}

std::optional<Failure> start_detached(const std::vector<std::string>& words) {
    if (words.empty()) return Failure{0, "no command"};
    std::vector<char*> argv = argv_of(words);
    const pid_t middle = ::fork();
    if (middle < 0) return call_failure(words[0], errno);
    if (middle == 0) {
        // Only calls that are safe after fork from here on.
        ::setsid();
        if (::fork() == 0) {
            const int null = ::open("/dev/null", O_RDWR);
            for (int fd = 0; fd <= 2; ++fd) ::dup2(null, fd);
            if (null > 2) ::close(null);
            sigset_t none;
            sigemptyset(&none);
            ::sigprocmask(SIG_SETMASK, &none, nullptr);
            for (int sig = 1; sig < NSIG; ++sig) ::signal(sig, SIG_DFL);
            ::execvp(argv[0], argv.data());
            ::_exit(kNotFound);
        }
        ::_exit(0);
    }
    int status = 0;
    if (wait_for(middle, status) != middle) return call_failure(words[0], errno);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return Failure{0, words[0] + ": could not be started"};
    return std::nullopt;
}

}  // namespace kelm::platform
