// SPDX-License-Identifier: MIT
// kelm-sync: the two-way sync of a data folder with a vdir, run by kelm so
// that the organiser itself never loads libical or SQLite.
#include "sync/helper.h"

int main(int argc, char** argv) { return kelm::sync::run_sync_program(argc, argv); }
