// SPDX-License-Identifier: MIT
// The organiser's own start, without the command-line parser: `kelm`,
// `kelm -D DIR` and `kelm --data=DIR`. Everything else is a command, run by
// the program kelm-commands, so that the organiser never carries the parser
// and the exchange formats in its memory.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

namespace kelm::cli {

struct Launch {
    std::function<int(const std::filesystem::path& data)> start_organiser;
    std::ostream& out;
    std::ostream& err;
};

// The organiser alone, or with its data folder named: the folder named (or
// none), or nothing when the words ask for more (a command, help, a mistake).
std::optional<std::optional<std::string>> plain_start(int argc, const char* const* argv);

// Runs the organiser on the terminal in the data folder (made already) and
// returns its exit status.
using StartOrganiser = std::function<int(const std::filesystem::path& data)>;

// Chooses and makes the data folder and starts the organiser in it; a
// one-line message on standard error and a status when there is no terminal
// or no folder. (No stream is used: the organiser's start builds no locale.)
int start_in_data_folder(const std::optional<std::string>& named, const StartOrganiser& start);

// A helper program of Kelm's: beside the running program in a build tree, or
// in its libexec folder when installed; throws std::runtime_error when missing.
std::filesystem::path helper_path(std::string_view name);

}  // namespace kelm::cli
