// SPDX-License-Identifier: MIT
// The sync's decision for one UID from (before, here, there), as a table.
#include <gtest/gtest.h>

#include "sync/plan.h"

namespace kelm::sync {
namespace {

// Stands for an absent side in the tables below: no content before, here or there.
constexpr std::nullopt_t kNone = std::nullopt;

// One line of a decision table: the three inputs of decide() and the Decision it must give. The
// text names the case when its check fails.
struct Row {
    const char* what;
    std::optional<Content> before, here, there;
    Decision expected;
};

TEST(SyncPlan, EachCaseOfBeforeHereAndThereHasItsAction) {
    using enum Action;
    // The second value of a Decision marks a conflict. It is set in two rows, A/B/C and none/A/B,
    // where both sides hold something, differ from before and differ from each other.
    const Row rows[] = {
        {"unchanged on both sides", "A", "A", "A", {kNothing}},
        {"changed here", "A", "B", "A", {kUpdateThere}},
        {"changed there", "A", "A", "B", {kUpdateHere}},
        {"changed on both sides alike: never a conflict", "A", "B", "B", {kRecord}},
        {"changed on both sides differently", "A", "B", "C", {kKeepBoth, true}},
        {"deleted here", "A", kNone, "A", {kDeleteThere}},
        {"deleted there", "A", "A", kNone, {kDeleteHere}},
        {"deleted here, changed there: the change survives", "A", kNone, "B", {kCreateHere}},
        {"changed here, deleted there: the change survives", "A", "B", kNone, {kCreateThere}},
        {"deleted on both sides", "A", kNone, kNone, {kForget}},
        {"new here", kNone, "A", kNone, {kCreateThere}},
        {"new there", kNone, kNone, "A", {kCreateHere}},
        {"new on both sides alike (a run stopped before its state)", kNone, "A", "A", {kRecord}},
        {"new on both sides differently", kNone, "A", "B", {kKeepBoth, true}},
        {"nothing anywhere", kNone, kNone, kNone, {kNothing}},
    };
    // The rows are checked under keep-both; the next test shows which of them depend on the
    // policy.
    for (const Row& r : rows) EXPECT_EQ(decide(r.before, r.here, r.there, Policy::kKeepBoth), r.expected) << r.what;
}

TEST(SyncPlan, TheConflictPolicyChoosesOnlyForDifferentChangesOnBothSides) {
    struct Case {
        Policy policy;
        Decision expected;
    };
    // For A/B/C the policy picks the action, but the conflict mark stays set even when one side
    // wins outright. The two checks that repeat for each policy hold the cases with no choice: the
    // same change on both sides, and a deletion against a change.
    for (const Case& c : {Case{Policy::kKeepBoth, {Action::kKeepBoth, true}},
                          Case{Policy::kLocal, {Action::kUpdateThere, true}},
                          Case{Policy::kRemote, {Action::kUpdateHere, true}}}) {
        EXPECT_EQ(decide("A", "B", "C", c.policy), c.expected);
        EXPECT_EQ(decide("A", "B", "B", c.policy), Decision{Action::kRecord});
        EXPECT_EQ(decide("A", kNone, "C", c.policy), Decision{Action::kCreateHere});
    }
    EXPECT_EQ(policy_of_name("keep-both"), Policy::kKeepBoth);
    EXPECT_EQ(policy_of_name("remote"), Policy::kRemote);
    // Names are matched with their case, and an unknown name gives no policy rather than a
    // default.
    EXPECT_EQ(policy_of_name("Remote"), std::nullopt);
}

// A one-way copy never changes the data folder and never deletes a change made there.
TEST(SyncPlan, OneWayMakesTheVdirFollowTheDataFolder) {
    using enum Action;
    // No row expects an action that updates, creates or deletes here: whatever happened in the
    // vdir, the outcome is a write there, a note in the state, or nothing.
    const Row rows[] = {
        {"unchanged", "A", "A", "A", {kNothing}},
        {"changed here", "A", "B", "A", {kUpdateThere}},
        {"changed there: Kelm's version is written back", "A", "A", "B", {kUpdateThere}},
        {"changed on both sides", "A", "B", "C", {kUpdateThere, true}},
        {"changed on both sides alike", "A", "B", "B", {kRecord}},
        {"deleted here", "A", kNone, "A", {kDeleteThere}},
        {"deleted here, changed there: left there, no longer Kelm's", "A", kNone, "B", {kForget}},
        {"deleted there: made again", "A", "A", kNone, {kCreateThere}},
        {"new here", kNone, "A", kNone, {kCreateThere}},
        {"new there: not Kelm's", kNone, kNone, "A", {kNothing}},
        {"new on both sides alike", kNone, "A", "A", {kRecord}},
    };
    // The policy passed is the one that lets the vdir win in a two-way run, yet A/B/C must give
    // kUpdateThere, so the one-way flag (the last argument) overrides the policy.
    for (const Row& r : rows)
        EXPECT_EQ(decide(r.before, r.here, r.there, Policy::kRemote, true), r.expected) << r.what;
}

}  // namespace
}  // namespace kelm::sync
