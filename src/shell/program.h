// SPDX-License-Identifier: MIT
// The kelm program: the organiser on the terminal for `kelm` and `kelm -D DIR`,
// and for any other words the helper program kelm-commands, which carries the
// command-line parser and the exchange formats the organiser does without.
#pragma once

namespace kelm::shell {

int kelm_main(int argc, char** argv);

}  // namespace kelm::shell
