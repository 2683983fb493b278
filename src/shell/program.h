// SPDX-License-Identifier: MIT
// The kelm program: the organiser on the terminal for `kelm` and `kelm -D DIR`,
// and for any other words the helper program kelm-commands, which carries the
// command-line parser and the exchange formats the organiser does without.
#pragma once

#include <filesystem>
#include <optional>

namespace kelm::shell {

// The folder of the files the organiser only reads (CONFIG.MRT, INTRO.MRT,
// the help texts) for a program in the given folder: ../share/kelm when
// installed, or data/ beside it in a build tree (a folder with CMakeCache.txt);
// nothing when neither is there.
std::optional<std::filesystem::path> find_support_folder(const std::filesystem::path& program_folder);

int kelm_main(int argc, char** argv);

}  // namespace kelm::shell
