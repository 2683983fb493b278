// SPDX-License-Identifier: MIT
// kelm: the organiser, and the commands that work on its data without a screen.
#include "shell/program.h"

int main(int argc, char** argv) { return kelm::shell::kelm_main(argc, argv); }
