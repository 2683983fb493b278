// SPDX-License-Identifier: MIT
// The three-way decision of the sync, one UID at a time: what Kelm stored of
// the item at the last sync (before), what the data folder holds now (here),
// and what the vdir holds now (there), each absent when there is none.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kelm::sync {

// What Kelm stores of an item: its records' bytes, or a card's text.
using Content = std::string;

// sync_conflicts in kelm.toml: what a change on both sides to different content becomes.
enum class Policy { kKeepBoth, kLocal, kRemote };
std::optional<Policy> policy_of_name(std::string_view name);

enum class Action {
    kNothing,      // unchanged on both sides
    kRecord,       // equal on both sides, the state learns it: nothing else is written
    kCreateThere,  // made in the vdir with the UID (a new UID for a new item)
    kUpdateThere,
    kDeleteThere,
    kCreateHere,  // made in the data files
    kUpdateHere,
    kDeleteHere,
    kKeepBoth,  // the server's version here in place of Kelm's, Kelm's there as a new item
    kForget,    // gone from both sides, or given up by a one-way copy: the state row goes
};

struct Decision {
    Action action = Action::kNothing;
    bool conflict = false;  // changed on both sides to different content
    bool operator==(const Decision&) const = default;
};

// One-way (export --vdir) never changes the data files: Kelm's side wins,
// and what is only there is not Kelm's to take.
Decision decide(const std::optional<Content>& before, const std::optional<Content>& here,
                const std::optional<Content>& there, Policy policy, bool one_way = false);

std::string_view action_name(Action action);

}  // namespace kelm::sync
