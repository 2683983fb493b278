// Commands run without a shell: the words go to the program as its arguments,
// so no text in them can run anything else. Used for the print command and
// the alarm command, neither of which may touch the organiser's terminal, and
// for the helper programs of the kelm command.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/exit_status.h"
#include "platform/failure.h"

namespace kelm::platform {

// Runs the command with the input on its standard input and waits for it; its
// output is discarded. Nothing when it ended with status 0, else why not
// ("lp: not found", "lp: exit status 1").
std::optional<Failure> run_with_input(const std::vector<std::string>& words, std::string_view input);

// What a command collected from wrote, and how it ended.
struct Collected {
    int status = 0;   // its exit status; exit_status::kInternal when it did not exit
    std::string out;  // what it wrote to its standard output
};

// Runs the command with the input on its standard input and collects its
// standard output; its standard error and its session are ours, so that it
// can tell the user why it failed and stops with us. A failure when it could
// not be started ("PROGRAM: No such file or directory").
Expected<Collected> run_collecting(const std::vector<std::string>& words, std::string_view input);

// Starts the command with no input and its output discarded, and does not wait
// for it: it runs as a grandchild, so it is never left as a zombie. A failure
// when it could not be started.
std::optional<Failure> start_detached(const std::vector<std::string>& words);

}  // namespace kelm::platform
