// SPDX-License-Identifier: MIT
#include "shell/program.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <optional>

#include "cli/start.h"
#include "platform/exit_status.h"
#include "platform/folder_lock.h"
#include "shell/terminal_run.h"

namespace kelm::shell {

namespace {

namespace exit_status = platform::exit_status;

// Starts the kelm program, either as the organiser on the terminal or by handing the words to
// kelm-commands. kelm_main chooses the way through cli::plain_start, and for the organiser it
// finds the support folder before the data folder is opened. start_organiser then holds the folder
// lock as a local for the whole run, so the lock goes only after run_on_terminal has returned or
// thrown. Exceptions that reach these functions' handlers become a line on standard error and the
// kInternal status.
int start_organiser(const std::filesystem::path& data, const std::filesystem::path& support) {
    const platform::Expected<platform::FolderLock> lock = platform::FolderLock::take(data);
    if (!lock) {
        std::fprintf(stderr, "kelm: %s; its files are left alone.\n", lock.failure().reason.c_str());
        return exit_status::kFolderBusy;
    }
    // Any failure unwinds through the terminal, which puts the screen back first.
    try {
        return run_on_terminal(data, support);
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
        // argv[0] points into self from here on, so self is declared outside the try block and
        // must live until execv has taken over.
        argv[0] = self.data();
        ::execv(commands.c_str(), argv);
        // A successful execv never returns, so this line is reached only when the helper could not
        // be started.
        std::fprintf(stderr, "kelm: cannot run %s: %s\n", commands.c_str(), std::strerror(errno));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kelm: %s\n", e.what());
    }
    return exit_status::kInternal;
}

}  // namespace

std::optional<std::filesystem::path> find_support_folder(const std::filesystem::path& program_folder) {
    std::error_code ec;
    const std::filesystem::path installed = program_folder / "../share/kelm";
    // The installed folder wins over a build tree. With the error code passed, a failed check
    // counts as "not there" instead of throwing. Normalising works on the text alone:
    // /usr/bin/../share/kelm becomes /usr/share/kelm.
    if (std::filesystem::is_directory(installed, ec)) return installed.lexically_normal();
    if (std::filesystem::is_regular_file(program_folder / "CMakeCache.txt", ec) &&
        std::filesystem::is_directory(program_folder / "data", ec))
        return program_folder / "data";
    return std::nullopt;
}

int kelm_main(int argc, char** argv) {
    const auto data = cli::plain_start(argc, argv);
    // Commands leave before the support files are looked for, so they run without them.
    if (!data) return run_command(argv);
    std::error_code ec;
    // The kernel's link already names the program's own file with no link in it.
    const std::filesystem::path folder = std::filesystem::read_symlink("/proc/self/exe", ec).parent_path();
    const std::optional<std::filesystem::path> support = find_support_folder(folder);
    if (!support) {
        std::fprintf(stderr,
                     "kelm: the support files (CONFIG.MRT, INTRO.MRT and the help texts) are missing: "
                     "%s is not a folder (nor, in a build tree, %s); install Kelm again.\n",
                     (folder / "../share/kelm").lexically_normal().c_str(), (folder / "data").c_str());
        return exit_status::kInternal;
    }
    return cli::start_in_data_folder(*data,
                                     [&](const std::filesystem::path& d) { return start_organiser(d, *support); });
}

}  // namespace kelm::shell
