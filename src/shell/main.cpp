// kelm: the organiser, run in the current folder, which holds its data files.
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <filesystem>

#include "platform/terminal.h"
#include "shell/terminal_run.h"

#ifndef KELM_SUPPORT_DIR
#define KELM_SUPPORT_DIR ""
#endif

namespace {

// The folder of the files that are only read: beside the program when it is
// installed or built in the source tree, otherwise the one named at build time.
std::filesystem::path support_folder(const char* argv0) {
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::canonical("/proc/self/exe", ec);
    for (const auto& candidate : {exe.parent_path() / "../share/kelm", exe.parent_path() / "data"}) {
        if (std::filesystem::is_directory(candidate, ec)) return candidate;
    }
    (void)argv0;
    return KELM_SUPPORT_DIR;
}

}  // namespace

int main(int, char** argv) {
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
        std::fputs("kelm: needs a terminal.\n", stderr);
        return 2;
    }
    const std::filesystem::path data = std::filesystem::current_path();
    if (!kelm::platform::lock_data_folder(data.string())) {
        std::fputs("kelm: another Kelm is already running in this folder; its files are left alone.\n", stderr);
        return 3;
    }
    // Any failure unwinds through the terminal, which puts the screen back first.
    try {
        return kelm::shell::run_on_terminal(data, support_folder(argv[0]));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kelm: %s\n", e.what());
    } catch (...) {
        std::fputs("kelm: stopped by an unexpected error\n", stderr);
    }
    return 70;
}
