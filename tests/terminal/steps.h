// SPDX-License-Identifier: MIT
// Steps through the organiser's screens that several terminal tests take.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>

#include "terminal/pty_harness.h"

namespace kelm::test {

// A prompt and the keys that answer it.
struct Reply {
    std::string_view prompt;
    std::string keys;
};

// Answers each prompt in turn as it shows; fails at the first that never comes.
::testing::AssertionResult follow(PtyHarness& t, std::initializer_list<Reply> replies);

// From the function menu: the viewed day's list, where an item without a time
// (so that no alarm rings) is added; ends at the day list's option prompt.
// kind is 'a' or 'o', group 'p' or 'b'; amount may be empty.
::testing::AssertionResult add_day_item(PtyHarness& t, std::string_view amount, char kind, char group,
                                        std::string_view description);

// From the function menu: the Rolodisk, where a card of the given lines
// (separated by CR) is added; ends at the Rolodisk's prompt.
::testing::AssertionResult add_card(PtyHarness& t, std::string_view lines);

// Waits, when the clock's minute would turn within the next seconds, until it
// has turned: for a test that compares screens or counts the bytes of a key,
// which the clock corner's once-a-minute change would upset.
void keep_clear_of_the_minute_turn(int seconds);

// Esc until the function menu shows (at most four).
::testing::AssertionResult back_to_menu(PtyHarness& t);

}  // namespace kelm::test
