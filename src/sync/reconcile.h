// SPDX-License-Identifier: MIT
// One reconciliation of a data folder with a vdir: the items of both sides
// matched against the state, a decision per UID (sync/plan.h), the guards,
// and the writes in their safe order: vdir files, data files, the state, the
// journal emptied. A run that would change nothing writes nothing.
#pragma once

#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "platform/files.h"
#include "sync/plan.h"

namespace kelm::sync {

struct Options {
    std::filesystem::path data;
    std::filesystem::path vdir;
    Policy policy = Policy::kKeepBoth;
    bool dry_run = false;
    bool force = false;
    bool one_way = false;
    // The vdir is taken as new (another one, or the state's moved): nothing
    // is deleted on either side; entries of the state whose UID is found there
    // are kept, the others forgotten, and the rest is carried as on a first
    // sync. Without it a vdir other than the state's is refused.
    bool new_vdir = false;
    // Items a run just before wrote there, with what both sides held until
    // then: when the command between the runs (vdirsyncer, its server
    // winning) put the server's own version in their place, the three-way
    // decision starts from that, so that both changes are seen.
    std::map<std::pair<std::string, std::string>, Content> unconfirmed;
    // The system calls of every file read and written (the tests make them fail).
    platform::SystemCalls* calls = &platform::SystemCalls::real();
};

// What a run did (or, dry, would do) in one collection.
struct Tally {
    int added_here = 0, added_there = 0;
    int changed_here = 0, changed_there = 0;
    int deleted_here = 0, deleted_there = 0;
    int conflicts = 0;
    int left_alone = 0;
    int failed = 0;  // items that could not be carried (a full month); tried again next time
    Tally& operator+=(const Tally& t);
};

struct Outcome {
    std::map<std::string, Tally> tallies;  // by collection
    bool wrote = false;                    // whether any file was written
    bool wrote_there = false;              // whether a file of the vdir was written or removed
    // Items written there over a version both sides had: collection and UID, and that version.
    std::map<std::pair<std::string, std::string>, Content> pushed;
};

// Runs one reconciliation, telling its notes (and, dry, its plan) on out.
// Throws Refused (sync/book.h) before writing anything when a guard stops
// it, storage::SaveFailed when a write fails (what was written is whole,
// and the next run completes it), StateFailed when the state cannot be read.
Outcome reconcile(const Options& options, std::ostream& out);

// "calendar: added 1 here, 2 there; changed 0 here, 1 there; deleted 0 here, 0 there; 0 conflicts; 1 left alone"
std::string summary_line(const std::string& collection, const Tally& tally);

}  // namespace kelm::sync
