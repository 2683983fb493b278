#include "cli/ical_bridge.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "cli/start.h"

extern char** environ;

namespace kelm::cli {

namespace fs = std::filesystem;

namespace {

struct Pipe {
    int read = -1, write = -1;
    Pipe() {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
        read = fds[0];
        write = fds[1];
    }
};

// Feeds the input and collects the output at once, so neither side can block
// the other on a full pipe.
std::string exchange(int to_child, int from_child, std::string_view input) {
    std::string out;
    std::size_t sent = 0;
    if (input.empty()) ::close(to_child), to_child = -1;
    char buffer[65536];
    while (from_child >= 0) {
        pollfd fds[2] = {{from_child, POLLIN, 0}, {to_child, POLLOUT, 0}};
        if (::poll(fds, to_child >= 0 ? 2 : 1, -1) < 0 && errno != EINTR) break;
        if (to_child >= 0 && (fds[1].revents & (POLLOUT | POLLERR | POLLHUP))) {
            const ssize_t n = ::write(to_child, input.data() + sent, input.size() - sent);
            if (n > 0) sent += static_cast<std::size_t>(n);
            if (n < 0 && errno != EINTR && errno != EAGAIN) sent = input.size();
            if (sent == input.size()) ::close(to_child), to_child = -1;
        }
        if (fds[0].revents & (POLLIN | POLLERR | POLLHUP)) {
            const ssize_t n = ::read(from_child, buffer, sizeof buffer);
            if (n > 0) out.append(buffer, static_cast<std::size_t>(n));
            if (n == 0 || (n < 0 && errno != EINTR)) ::close(from_child), from_child = -1;
        }
    }
    if (to_child >= 0) ::close(to_child);
    return out;
}

}  // namespace

HelperResult run_ical_helper(const std::vector<std::string>& words, std::string_view input) {
    const std::string path = helper_path("kelm-ical").string();
    std::vector<char*> argv{const_cast<char*>(path.c_str())};
    for (const std::string& w : words) argv.push_back(const_cast<char*>(w.c_str()));
    argv.push_back(nullptr);
    Pipe in, out;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in.read, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out.write, STDOUT_FILENO);
    // A closed reader must show as a failed write here, not end the program.
    struct sigaction ignore {
    }, old{};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &ignore, &old);
    pid_t pid = 0;
    const int error = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(in.read);
    ::close(out.write);
    if (error != 0) {
        ::close(in.write);
        ::close(out.read);
        ::sigaction(SIGPIPE, &old, nullptr);
        throw std::runtime_error(path + ": " + std::strerror(error));
    }
    HelperResult result;
    result.out = exchange(in.write, out.read, input);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    ::sigaction(SIGPIPE, &old, nullptr);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 70;
    return result;
}

}  // namespace kelm::cli
