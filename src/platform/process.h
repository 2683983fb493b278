// SPDX-License-Identifier: MIT
// Commands run without a shell: the words go to the program as its arguments,
// so no text in them can run anything else. Used for the print command and
// the alarm command, neither of which may touch the organiser's terminal or
// hold it up, and for the helper programs of the kelm command.
#pragma once

#include <poll.h>
#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/exit_status.h"
#include "platform/failure.h"

namespace kelm::platform {

// A command started on an input and left to run, with its output discarded:
// it has a session, and so a process group, of its own, away from the
// terminal; its input is fed as it takes it, never waiting on it; and when it
// runs over its time it is ended, its whole group with it. The caller waits
// on its descriptors (add_poll_fds, wait_ms) and calls advance after each wait.
class RunningCommand {
public:
    RunningCommand(const std::vector<std::string>& words, std::string input, int time_limit_ms);
    // Ends the command, its whole group, if it still runs.
    ~RunningCommand();
    RunningCommand(const RunningCommand&) = delete;
    RunningCommand& operator=(const RunningCommand&) = delete;

    // What to wait on: the input while some is left to feed, and the
    // command's end where the system lets it be waited on.
    void add_poll_fds(std::vector<pollfd>& fds) const;
    // How long a wait may last before advance is due (the time limit, or a
    // short look where the end cannot be waited on); -1 once it is over.
    int wait_ms() const;
    // Feeds what the command takes, takes its end, and ends it when over its
    // time; true once it is over.
    bool advance();
    bool over() const { return m_over; }
    // Once over: nothing when it ended with status 0, else why not, in words
    // that leave the naming of the command to the caller ("not found", "exit
    // status 1", "ended by signal 9"; "timed out", with the error ETIMEDOUT).
    const std::optional<Failure>& failure() const { return m_failure; }
    // Waits up to ms for the command to end, then ends it.
    void finish(int ms);

private:
    using Clock = std::chrono::steady_clock;
    void end_group(Failure why);
    void take_status(int status);
    void close_input();

    pid_t m_pid = -1;
    int m_input = -1;    // our end of its standard input
    int m_exit_fd = -1;  // readable when it has ended; -1 where the system has none
    std::string m_data;  // the input
    std::size_t m_fed = 0;
    Clock::time_point m_deadline;
    bool m_over = false;
    std::optional<Failure> m_failure;
};

// What a command collected from wrote, and how it ended.
struct Collected {
    int status = 0;   // its exit status; exit_status::kInternal when it did not exit
    std::string out;  // what it wrote to its standard output
};

// What the ending signals (interrupt, termination, hang-up) that reach this
// process do while it waits for a command: end it as ever, or go on to the
// command, which decides how to end (a helper that finishes or undoes its
// writes), while the wait goes on so that its outcome is still told.
enum class EndingSignals { kEndUs, kPassOn };

// The last ending signal passed on to a command, or 0: the caller ends by it
// once it has told the command's outcome.
int passed_on_signal();

// Runs the command with the input on its standard input and collects its
// standard output; its standard error and its session are ours, so that it
// can tell the user why it failed and stops with us. A failure when it could
// not be started ("PROGRAM: No such file or directory").
Expected<Collected> run_collecting(const std::vector<std::string>& words, std::string_view input,
                                   EndingSignals signals = EndingSignals::kEndUs);

// Runs the command with our standard input, output and error and waits for
// it, as a shell runs a command in the foreground (the sync command, a helper
// that talks to the user itself); out stays empty. A failure when it could
// not be started.
Expected<Collected> run_attached(const std::vector<std::string>& words, EndingSignals signals = EndingSignals::kEndUs);

// Starts the command with no input and its output discarded, and does not wait
// for it: it runs as a grandchild, so it is never left as a zombie. A failure
// when it could not be started.
std::optional<Failure> start_detached(const std::vector<std::string>& words);

}  // namespace kelm::platform
