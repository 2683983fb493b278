// SPDX-License-Identifier: MIT
// kelm-config: writes a CONFIG.MRT for the organiser from named settings, or
// shows the settings of an existing one in words.
#include <iostream>

#include "cli/config_command.h"

int main(int argc, char** argv) { return kelm::cli::run_config_program(argc, argv, std::cout, std::cerr); }
