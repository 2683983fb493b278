// SPDX-License-Identifier: MIT
// kelm next: the next timed item of today, in one short line for a status
// bar, or nothing when none is left.
#pragma once

#include <filesystem>
#include <ostream>
#include <string>

namespace kelm::cli {

struct NextArguments {
    std::string format = "{time} {text}";
};

// Status 0 with or without an item; 2 for a format with an unknown field.
int run_next(const NextArguments& a, const std::filesystem::path& data, std::ostream& out, std::ostream& err);

}  // namespace kelm::cli
