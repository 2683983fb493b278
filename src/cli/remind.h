// SPDX-License-Identifier: MIT
// kelm remind: the alarm's warnings while the organiser is closed. --due
// gives every warning whose moment has come and that has not fired, once
// (for a timer); --daemon does the same whenever one comes, one instance a
// data folder, waking by the wall clock and when the files change.
#pragma once

#include <filesystem>
#include <ostream>

namespace kelm::cli {

struct RemindArguments {
    bool due = false;
    bool daemon = false;
};

// Returns the exit status: 0 done, 1 a file could not be read or written or
// the alarm command failed, 3 another daemon holds the folder.
int run_remind(const RemindArguments& a, const std::filesystem::path& data, std::ostream& out, std::ostream& err);

}  // namespace kelm::cli
