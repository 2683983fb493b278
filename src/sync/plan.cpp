// SPDX-License-Identifier: MIT
#include "sync/plan.h"

namespace kelm::sync {

// Chooses what to do with one item by comparing three contents: the one last synced, the data
// folder's and the vdir's, where an absent one means the item is not there. Nothing is read or
// written here; the caller carries out the action returned. Two-way and one-way runs have separate
// tables: in the first a clash goes to the policy, in the second the data folder's side wins. A
// policy name that is none of the three gives nothing, which leaves the default to the caller.
std::optional<Policy> policy_of_name(std::string_view name) {
    if (name == "keep-both") return Policy::kKeepBoth;
    if (name == "local") return Policy::kLocal;
    if (name == "remote") return Policy::kRemote;
    return std::nullopt;
}

namespace {

// The flag is set whichever side wins, so that the clash is reported even when one version is
// dropped.
Decision conflict(Policy policy, bool one_way) {
    if (one_way || policy == Policy::kLocal) return {Action::kUpdateThere, true};
    if (policy == Policy::kRemote) return {Action::kUpdateHere, true};
    return {Action::kKeepBoth, true};
}

// A one-way copy: the vdir follows the data folder, and the only thing it
// never does is delete a change made there.
Decision one_way_decision(const std::optional<Content>& before, const std::optional<Content>& here,
                          const std::optional<Content>& there) {
    if (!before) {
        if (here && there) return here == there ? Decision{Action::kRecord} : conflict(Policy::kLocal, true);
        return {here ? Action::kCreateThere : Action::kNothing};
    }
    if (!here) {
        if (!there) return {Action::kForget};
        // With A synced and B there now, B is somebody's change: the file stays and just the state
        // row goes.
        return {there == before ? Action::kDeleteThere : Action::kForget};
    }
    if (!there) return {Action::kCreateThere};
    if (here == there) return {here == before ? Action::kNothing : Action::kRecord};
    // The vdir is overwritten even when the change was made there alone. It counts as a conflict
    // when both moved: A synced, B here, C there.
    return {Action::kUpdateThere, there != before && here != before};
}

}  // namespace

Decision decide(const std::optional<Content>& before, const std::optional<Content>& here,
                const std::optional<Content>& there, Policy policy, bool one_way) {
    if (one_way) return one_way_decision(before, here, there);
    if (!before) {
        if (here && there) return here == there ? Decision{Action::kRecord} : conflict(policy, false);
        if (here) return {Action::kCreateThere};
        if (there) return {Action::kCreateHere};
        return {Action::kNothing};
    }
    // An absent side does not count as changed; deletions are told apart below.
    const bool here_changed = here && here != before;
    const bool there_changed = there && there != before;
    if (!here && !there) return {Action::kForget};
    // A change beats a delete: the changed item is made again on the side that deleted it.
    if (!here) return {there_changed ? Action::kCreateHere : Action::kDeleteThere};
    if (!there) return {here_changed ? Action::kCreateThere : Action::kDeleteHere};
    if (here == there) return {here_changed ? Action::kRecord : Action::kNothing};
    if (here_changed && there_changed) return conflict(policy, false);
    // Here the two differ and exactly one of them has left the synced content, so its change is
    // carried to the other.
    return {here_changed ? Action::kUpdateThere : Action::kUpdateHere};
}

std::string_view action_name(Action action) {
    switch (action) {
    case Action::kNothing: return "nothing";
    case Action::kRecord: return "record";
    case Action::kCreateThere: return "add there";
    case Action::kUpdateThere: return "change there";
    case Action::kDeleteThere: return "delete there";
    case Action::kCreateHere: return "add here";
    case Action::kUpdateHere: return "change here";
    case Action::kDeleteHere: return "delete here";
    case Action::kKeepBoth: return "keep both";
    case Action::kForget: return "forget";
    }
    return "?";
}

}  // namespace kelm::sync
