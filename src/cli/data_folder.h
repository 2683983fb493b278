// SPDX-License-Identifier: MIT
// Which folder holds the data: the one named with -D, else the current folder
// when it already holds a Kelm file, else the user's data folder.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace kelm::cli {

// Whether the folder holds a data or settings file of Kelm's, by name in any case.
bool holds_kelm_files(const std::filesystem::path& dir);

// The environment's say in the choice.
struct Environment {
    std::optional<std::string> home;
    std::optional<std::string> xdg_data_home;
    static Environment of_process();
};

// The data folder; throws std::runtime_error with a one-line message when
// there is none (the current folder is gone, or neither HOME nor
// XDG_DATA_HOME names one).
std::filesystem::path choose_data_folder(const std::optional<std::string>& named, const Environment& env);

// Creates the folder when missing; throws std::runtime_error when it cannot.
void make_data_folder(const std::filesystem::path& dir);

}  // namespace kelm::cli
