// SPDX-License-Identifier: MIT
// kelm-commands: the commands of kelm (agenda, export, import, config, help
// and version), in a program of their own so that the organiser never loads
// the command-line parser and the exchange formats.
#include "cli/command_line.h"

int main(int argc, char** argv) { return kelm::cli::run_commands_program(argc, argv); }
