// SPDX-License-Identifier: MIT
#include "shell/program.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>

#include "cli/start.h"
#include "platform/exit_status.h"
#include "platform/folder_lock.h"
#include "shell/terminal_run.h"

#ifndef KELM_SUPPORT_DIR
#define KELM_SUPPORT_DIR ""
#endif

namespace kelm::shell {

namespace {

namespace exit_status = platform::exit_status;

// The folder of the files that are only read: beside the program when it is
// installed or built in the source tree, otherwise the one named at build time.
std::filesystem::path support_folder() {
    std::error_code ec;
    // The kernel's link already names the program's own file with no link in it.
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    for (const auto& candidate : {exe.parent_path() / "../share/kelm", exe.parent_path() / "data"}) {
        if (std::filesystem::is_directory(candidate, ec)) return candidate;
    }
    return KELM_SUPPORT_DIR;
}

int start_organiser(const std::filesystem::path& data) {
    const platform::Expected<platform::FolderLock> lock = platform::FolderLock::take(data);
    if (!lock) {
        std::fprintf(stderr, "kelm: %s; its files are left alone.\n", lock.failure().reason.c_str());
        return exit_status::kFolderBusy;
    }
    // Any failure unwinds through the terminal, which puts the screen back first.
    try {
        return run_on_terminal(data, support_folder());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kelm: %s\n", e.what());
    } catch (...) {
        std::fputs("kelm: stopped by an unexpected error\n", stderr);
    }
    return exit_status::kInternal;
}

// Any other words are a command: kelm-commands runs it, told where kelm is.
int run_command(char** argv) {
    std::error_code ec;
    std::string self = std::filesystem::canonical("/proc/self/exe", ec).string();
    try {
        const std::string commands = cli::helper_path("kelm-commands").string();
        argv[0] = self.data();
        ::execv(commands.c_str(), argv);
        std::fprintf(stderr, "kelm: cannot run %s: %s\n", commands.c_str(), std::strerror(errno));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kelm: %s\n", e.what());
    }
    return exit_status::kInternal;
}

}  // namespace

int kelm_main(int argc, char** argv) {
    if (const auto data = cli::plain_start(argc, argv)) return cli::start_in_data_folder(*data, start_organiser);
    return run_command(argv);
}

}  // namespace kelm::shell
