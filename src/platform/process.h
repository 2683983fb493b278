// Commands run without a shell: the words go to the program as its arguments,
// so no text in them can run anything else. Used for the print command and
// the alarm command, neither of which may touch the organiser's terminal, and
// for the helper programs of the kelm command.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kelm::platform {

// Runs the command with the input on its standard input and waits for it; its
// output is discarded. Empty when it ended with status 0, else why not
// ("lp: not found", "lp: exit status 1").
std::string run_with_input(const std::vector<std::string>& words, std::string_view input);

// What a command collected from wrote, and how it ended.
struct Collected {
    int spawn_error = 0;  // why it could not be started; 0 when it ran
    int status = 0;       // its exit status; 70 when it did not exit
    std::string out;      // what it wrote to its standard output
};

// Runs the command with the input on its standard input and collects its
// standard output; its standard error and its session are ours, so that it
// can tell the user why it failed and stops with us.
Collected run_collecting(const std::vector<std::string>& words, std::string_view input);

// Runs the command with our standard input, output and error and waits for
// it, as a shell would run it in the foreground (the sync command, a helper
// that talks to the user itself); out stays empty.
Collected run_attached(const std::vector<std::string>& words);

// Starts the command with no input and its output discarded, and does not wait
// for it: it runs as a grandchild, so it is never left as a zombie. False when
// it could not be started.
bool start_detached(const std::vector<std::string>& words);

}  // namespace kelm::platform
