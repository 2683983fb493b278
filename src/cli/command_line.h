// The kelm command: its options and subcommands (agenda, export, import,
// config), the data folder it works in, and its exit status.
#pragma once

#include "cli/start.h"

namespace kelm::cli {

int run_command_line(int argc, const char* const* argv, const Launch& launch);

}  // namespace kelm::cli
