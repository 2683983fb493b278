// SPDX-License-Identifier: MIT
// The kelm command: its options and subcommands (agenda, export, import,
// config), the data folder it works in, and its exit status.
#pragma once

#include "cli/start.h"

namespace kelm::cli {

int run_command_line(int argc, const char* const* argv, const Launch& launch);

// The program kelm-commands: kelm runs it with its own path as the first word,
// and is run again from there when the words ask for the organiser after all.
int run_commands_program(int argc, char** argv);

}  // namespace kelm::cli
