// SPDX-License-Identifier: MIT
// The program kelm-sync, which `kelm sync` runs so that neither the organiser
// nor the other commands load libical or SQLite:
//   kelm-sync DATA [--vdir DIR] [--dry-run] [--force] [--one-way]
// It takes the folder's lock for the whole run, reconciles the data folder
// with the vdir, runs sync_command when there is one and reconciles again,
// then prints one line a collection.
#pragma once

namespace kelm::sync {

int run_sync_program(int argc, char** argv);

}  // namespace kelm::sync
