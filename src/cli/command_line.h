// The kelm command: its options and subcommands (agenda, export, import,
// config), the data folder it works in, and its exit status.
#pragma once

#include <filesystem>
#include <functional>
#include <ostream>

namespace kelm::cli {

// Exit statuses beside 0.
inline constexpr int kFailed = 1;      // a file could not be read or written, or bad input to import
inline constexpr int kUsage = 2;       // an unknown option or a wrong argument
inline constexpr int kFolderBusy = 3;  // an organiser holds the data folder

struct Launch {
    // Runs the organiser on the terminal in the data folder (made already)
    // and returns its exit status.
    std::function<int(const std::filesystem::path& data)> start_organiser;
    std::ostream& out;
    std::ostream& err;
};

int run_command_line(int argc, const char* const* argv, const Launch& launch);

}  // namespace kelm::cli
