// SPDX-License-Identifier: MIT
#include "cli/start.h"

#include <unistd.h>

#include <cstdio>
#include <stdexcept>

#include "cli/data_folder.h"
#include "platform/exit_status.h"

namespace kelm::cli {

namespace fs = std::filesystem;

// Recognises the command lines that start the organiser directly, chooses and makes its data
// folder before handing over control, and finds helper programs. The outer optional is empty when
// the words ask for something else; an inner one without a value means a plain start with no
// folder named.
std::optional<std::optional<std::string>> plain_start(int argc, const char* const* argv) {
    if (argc == 1) return std::optional<std::string>{};
    const std::string_view option = argv[1];
    if (argc == 3 && (option == "-D" || option == "--data") && argv[2][0] != '-')
        return std::optional<std::string>{argv[2]};
    if (argc == 2 && option.starts_with("--data=") && option.size() > 7)
        return std::optional<std::string>{std::string(option.substr(7))};
    return std::nullopt;
}

int start_in_data_folder(const std::optional<std::string>& named, const StartOrganiser& start) {
    // Tested before the folder is made, so a start without a terminal leaves nothing behind on
    // disk.
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
        std::fputs("kelm: needs a terminal.\n", stderr);
        return platform::exit_status::kUsage;
    }
    fs::path data;
    try {
        data = choose_data_folder(named, Environment::of_process());
        make_data_folder(data);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kelm: %s\n", e.what());
        return platform::exit_status::kFailed;
    }
    return start(data);
}

fs::path helper_path(std::string_view name) {
    std::error_code ec;
    const fs::path exe = fs::canonical("/proc/self/exe", ec);
    // The first executable candidate wins: for /usr/bin/kelm that is /usr/bin/NAME, then
    // /usr/bin/../libexec/kelm/NAME.
    for (const fs::path& candidate : {exe.parent_path() / name, exe.parent_path() / "../libexec/kelm" / name})
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    throw std::runtime_error("the helper " + std::string(name) + " is not installed beside kelm");
}

}  // namespace kelm::cli
