// SPDX-License-Identifier: MIT
// The program kelm-ical, which the kelm command runs for its iCalendar work so
// that neither the organiser nor the other commands load the iCalendar library:
//   kelm-ical export DATA          the book as one iCalendar text on standard output
//   kelm-ical import DATA [--dry-run]
//                                  the iCalendar text on standard input added to
//                                  the book; prints the report (import_report.h)
#pragma once

namespace kelm::interchange {

int run_ical_helper_program(int argc, char** argv);

}  // namespace kelm::interchange
