// SPDX-License-Identifier: MIT
#include "sync/helper.h"

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/exit_status.h"
#include "platform/folder_lock.h"
#include "platform/process.h"
#include "settings/settings.h"
#include "storage/storage.h"
#include "sync/book.h"
#include "sync/reconcile.h"
#include "sync/state.h"

namespace kelm::sync {

namespace {

namespace exit_status = platform::exit_status;

// Turns a command line and the data folder's settings into one sync run: the words after the data
// folder become options, the folder is locked, and a reconciling pass is made. When a sync command
// is set, it runs after that pass, a second pass takes in what it brought, and the command runs
// once more if that pass wrote to the vdir. What the first pass pushed is handed to the second, so
// the steps cannot change places. Refusals and failed saves end as a message on the error stream
// and an exit status.
constexpr std::string_view kUsage =
    "usage: kelm-sync DATA [--vdir DIR] [--dry-run] [--force] [--new-vdir] [--one-way]\n";

// A leading ~ is the home folder, as a shell would have it.
std::filesystem::path expanded(const std::string& path) {
    // With HOME=/home/u, ~/cal becomes /home/u/cal and ~ alone becomes /home/u. A path such as
    // ~name/cal is kept as written, and so is every path when HOME is not set.
    if (path == "~" || path.starts_with("~/"))
        if (const char* home = std::getenv("HOME")) return std::string(home) + path.substr(1);
    return path;
}

// How the command ended, in words; nothing when it went well.
std::optional<std::string> told(const std::vector<std::string>& words,
                                const platform::Expected<platform::Collected>& ran) {
    const std::string name = words.front();
    if (!ran) return ran.failure().reason;
    if (ran->status == 0) return std::nullopt;
    std::string text = name + ": exit status " + std::to_string(ran->status);
    // The ending is compared, so a full path to the program gets the hint too.
    if (name.ends_with("vdirsyncer") && ran->status == 1)
        text += " (vdirsyncer found conflicts or could not sync an item; see its messages above)";
    return text;
}

}  // namespace

int run_sync_program(int argc, char** argv) {
    Options options;
    std::string vdir;
    // The first argument is the data folder, so options start at 2. With no argument this is true
    // at once, and argv[1] is not read.
    bool usage = argc < 2;
    for (int i = 2; i < argc && !usage; ++i) {
        const std::string_view word = argv[i];
        // As the last word, --vdir has no value and falls through to the usage error.
        if (word == "--vdir" && i + 1 < argc)
            vdir = argv[++i];
        else if (word == "--dry-run")
            options.dry_run = true;
        else if (word == "--force")
            options.force = true;
        else if (word == "--new-vdir")
            options.new_vdir = true;
        else if (word == "--one-way")
            options.one_way = true;
        else
            usage = true;
    }
    if (usage) {
        std::cerr << kUsage;
        return exit_status::kUsage;
    }
    options.data = argv[1];
    const settings::SettingsFile file = settings::read_settings(options.data);
    // A problem in any other setting does not stop a sync.
    for (const std::string& problem : file.problems)
        if (problem.find("sync_") != std::string::npos) {
            std::cerr << "kelm: " << problem << "; nothing was synced\n";
            return exit_status::kUsage;
        }
    const settings::Settings& s = file.settings;
    if (vdir.empty()) vdir = s.sync_vdir;
    if (vdir.empty()) {
        std::cerr << "kelm: no vdir: give --vdir DIR, or set sync_vdir in " << (options.data / "kelm.toml").string()
                  << "\n";
        return exit_status::kUsage;
    }
    options.vdir = expanded(vdir);
    // A missing or unknown name falls back to the policy that keeps both versions.
    options.policy = policy_of_name(s.sync_conflicts).value_or(Policy::kKeepBoth);

    // Declared outside the if so that it is held to the end of the function, over both passes and
    // the command between them. A dry run goes without it.
    platform::FolderLock lock;
    if (!options.dry_run) {
        platform::Expected<platform::FolderLock> taken = platform::FolderLock::take(options.data);
        if (!taken) {
            std::cerr << "kelm: " << options.data.string() << ": " << taken.failure().reason
                      << "; nothing was synced\n";
            return exit_status::kFolderBusy;
        }
        lock = std::move(*taken);
    }
    std::map<std::string, Tally> total;
    int status = exit_status::kDone;
    try {
        std::map<std::pair<std::string, std::string>, Content> pushed;
        bool wrote_there = false;
        auto pass = [&] {
            const Outcome outcome = reconcile(options, std::cout);
            pushed = outcome.pushed;
            wrote_there = outcome.wrote_there;
            for (const auto& [collection, tally] : outcome.tallies) {
                // Left-alone files are a standing number, not something done: 2 files met by both
                // passes are told as 2, not 4, so the last pass's count replaces the sum.
                const int alone = tally.left_alone;
                total[collection] += tally;
                total[collection].left_alone = alone;
            }
        };
        pass();
        options.new_vdir = false;  // the state now names this vdir
        const std::vector<std::string> command = s.sync_command_words();
        if (!command.empty() && !options.dry_run && !options.one_way) {
            std::cout.flush();
            const platform::Expected<platform::Collected> ran = platform::run_attached(command);
            // A command that ran and failed sets the status, but the second pass still follows; it
            // is skipped when the command could not be run at all.
            if (const auto why = told(command, ran)) {
                std::cerr << "kelm: " << *why << "\n";
                status = exit_status::kFailed;
            }
            options.unconfirmed = pushed;
            if (ran) pass();
            // What the second pass wrote there goes to the server now, not a round later.
            if (ran && wrote_there) {
                std::cout.flush();
                const auto why = told(command, platform::run_attached(command));
                // After a first failure the status is already set, and a second one is not told
                // again.
                if (why && status == exit_status::kDone) {
                    std::cerr << "kelm: " << *why << "\n";
                    status = exit_status::kFailed;
                }
            }
        }
    } catch (const Refused& e) {
        std::cerr << "kelm: " << e.what() << "\n";
        return exit_status::kFailed;
    } catch (const storage::SaveFailed& e) {
        std::cerr << "kelm: " << e.what() << "; every file is whole, and the next sync completes the run\n";
        return exit_status::kFailed;
    } catch (const StateFailed& e) {
        std::cerr << "kelm: " << e.what() << "\n";
        return exit_status::kFailed;
    }
    for (const auto& [collection, tally] : total)
        std::cout << (options.dry_run ? "dry run, nothing written: " : "") << summary_line(collection, tally) << "\n";
    if (!std::cout.flush()) return exit_status::kFailed;
    return status;
}

}  // namespace kelm::sync
