// SPDX-License-Identifier: MIT
// The iCalendar work runs in a helper program of its own, kelm-ical, so that
// the organiser never loads the iCalendar library (and the Unicode tables it
// brings) at its start.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kelm::cli {

struct HelperResult {
    int status = 0;   // the helper's exit status; it has told the user why when not 0
    std::string out;  // what it wrote to its standard output
};

// Runs kelm-ical with the words and the input on its standard input, and
// waits for it; its standard error is the user's.
HelperResult run_ical_helper(const std::vector<std::string>& words, std::string_view input);

}  // namespace kelm::cli
