// SPDX-License-Identifier: MIT
#include "interchange/ical/helper.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>

#include "interchange/ical/folder.h"
#include "interchange/ical/ical.h"
#include "platform/exit_status.h"
#include "platform/files.h"
#include "platform/folder_lock.h"

namespace kelm::interchange {

namespace {

namespace exit_status = platform::exit_status;

// The signals that end an import: held back while the files are written, so
// that the run ends with every file as before or as after it.
sigset_t ending_signals() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&set, sig);
    return set;
}

// A signal shows up as pending only while it is blocked, so this works only between the blocking
// in run_ical_helper_program and release_signals.
bool ending_signal_pending() {
    sigset_t pending;
    sigpending(&pending);
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
        if (sigismember(&pending, sig)) return true;
    return false;
}

// Lets the held-back signals through: one that came meanwhile ends the program now.
void release_signals() {
    const sigset_t set = ending_signals();
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

// Writes all of a text to standard output; false when it could not.
bool put_out(std::string_view text) {
    // One write may take only part of the text, for instance into a pipe, so the rest is offered
    // again until nothing is left.
    while (!text.empty()) {
        const ssize_t n = ::write(STDOUT_FILENO, text.data(), text.size());
        if (n < 0 && errno == EINTR) continue;
        // Zero counts as failure as well; retrying it could loop forever.
        if (n <= 0) return false;
        text.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

int fail(const std::string& message, int status = exit_status::kFailed) {
    std::fprintf(stderr, "kelm: %s\n", message.c_str());
    return status;
}

std::string all_of_standard_input() {
    std::string text;
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
        // Bounds the memory used by endless input. The text kept is by then more than 1 MiB over
        // kLargestImportRun, so its size still shows that the limit was passed.
        if (text.size() > kLargestImportRun + (1u << 20)) break;
    }
    return text;
}

// The steps depend on their order: parse the input, take the lock, apply the run to the files,
// report, look for a signal, then write. Every return before run.write leaves the data files
// unwritten, and a dry run goes through the same apply without lock or write.
int import(const std::filesystem::path& data, bool dry_run) {
    std::vector<ImportInput> inputs;
    try {
        inputs = unframed_inputs(all_of_standard_input());
    } catch (const ImportFailed& e) {
        return fail(e.what());
    }
    ImportRun run;
    try {
        for (const ImportInput& input : inputs) run.add(input);
        std::error_code ec;
        const bool folder_there = std::filesystem::is_directory(data, ec);
        // A folder made for an import that cannot be done would be litter.
        if (!folder_there && !dry_run) run.apply(platform::Files(data, {}));
        if (!folder_there && !dry_run) {
            std::filesystem::create_directories(data, ec);
            // Success is judged by whether the folder exists now, which also holds when another
            // process made it in the meantime.
            if (!std::filesystem::is_directory(data, ec)) return fail("cannot make the data folder " + data.string());
        }
    } catch (const ImportFailed& e) {
        return fail(e.what());
    }
    // Declared outside the block so that the lock is held until the function returns, past the
    // write. A dry run leaves it empty.
    platform::FolderLock lock;
    if (!dry_run) {
        platform::Expected<platform::FolderLock> taken = platform::FolderLock::take(data);
        if (!taken)
            return fail(data.string() + ": " + taken.failure().reason + "; nothing imported", exit_status::kFolderBusy);
        lock = std::move(*taken);
    }
    platform::Files files(data, {});
    try {
        // Applied under the lock, also when a trial against the absent folder went before, so the
        // plan rests on the files that write will replace.
        run.apply(files);
    } catch (const ImportFailed& e) {
        return fail(e.what());
    }
    const ImportReport total = run.total();
    for (const std::string& note : total.notes) std::fprintf(stderr, "kelm: %s\n", note.c_str());
    // One item without room stops the whole import. A dry run carries on to its summary, the notes
    // having been printed already.
    if (total.no_room > 0 && !dry_run)
        return fail(std::to_string(total.no_room) + " items have no room (above); nothing imported");
    if (!dry_run) {
        // Last point at which a signal can cancel the import. One that arrives later stays blocked
        // until the files are written and the summary is out.
        if (ending_signal_pending()) {
            std::fputs("kelm: interrupted; nothing imported\n", stderr);
            // The pending signal normally ends the program inside this call; the return below is
            // reached when its action does not, for example when it is ignored.
            release_signals();
            return exit_status::kFailed;
        }
        try {
            run.write(files);
        } catch (const ImportFailed& e) {
            return fail(e.what());
        }
    }
    std::string lines;
    // With a single input its line would only repeat the total, so lines per file appear from two
    // inputs on.
    if (run.files().size() > 1)
        for (const FileOutcome& f : run.files()) lines += f.name + ": " + summary_line(f.report, dry_run) + "\n";
    lines += summary_line(total, dry_run) + "\n";
    const bool told = put_out(lines);
    release_signals();
    // The exit status also covers the summary: if it cannot be written the run reports failure,
    // although the files have been imported.
    return told ? exit_status::kDone : exit_status::kFailed;
}

bool put_all(const std::string& text) { return put_out(text); }

}  // namespace

int run_ical_helper_program(int argc, char** argv) {
    // A full disk or a file-size limit fails the write, which is reported; a
    // reader gone away is the same.
    ::signal(SIGXFSZ, SIG_IGN);
    ::signal(SIGPIPE, SIG_IGN);
    // Without both a verb and a folder the verb stays empty, matches neither command and leads to
    // the usage text.
    const std::string_view verb = argc > 2 ? argv[1] : "";
    try {
        if (verb == "import" && (argc == 3 || (argc == 4 && std::string_view(argv[3]) == "--dry-run"))) {
            // Blocked before import reads anything, so a signal at any stage is kept pending for
            // the check ahead of the write.
            const sigset_t set = ending_signals();
            sigprocmask(SIG_BLOCK, &set, nullptr);
            return import(argv[2], argc == 4);
        }
        platform::Files files(argv[argc > 2 ? 2 : 0], {});
        if (verb == "export" && argc == 3)
            return put_all(export_ics(files)) ? exit_status::kDone : fail("cannot write standard output");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kelm: %s\n", e.what());
        return exit_status::kFailed;
    }
    std::fputs("usage: kelm-ical export DATA | import DATA [--dry-run]\n", stderr);
    return exit_status::kUsage;
}

}  // namespace kelm::interchange
