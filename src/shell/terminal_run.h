// SPDX-License-Identifier: MIT
// The organiser on the terminal: the settings read before the screen opens,
// whose problems the first prompt shows, then the run.
#pragma once

#include <filesystem>

namespace kelm::shell {

// Runs the organiser in the data folder; returns the exit status.
int run_on_terminal(const std::filesystem::path& data, const std::filesystem::path& support);

}  // namespace kelm::shell
