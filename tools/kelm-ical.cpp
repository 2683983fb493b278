// SPDX-License-Identifier: MIT
// kelm-ical: the iCalendar export and import of a data folder, run by kelm so
// that the organiser itself never loads the iCalendar library.
#include "interchange/ical/helper.h"

int main(int argc, char** argv) { return kelm::interchange::run_ical_helper_program(argc, argv); }
