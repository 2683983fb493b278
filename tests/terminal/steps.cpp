// SPDX-License-Identifier: MIT
#include "terminal/steps.h"

#include <chrono>
#include <ctime>
#include <string>
#include <thread>

namespace kelm::test {

namespace {

// back_to_menu both stops on this prompt and judges success by it.
constexpr std::string_view kMenuPrompt = "Select Function 1 thru 4 >> ";

::testing::AssertionResult missed(PtyHarness& t, std::string_view what) {
    return ::testing::AssertionFailure() << "no \"" << what << "\" on the screen:\n" << t.dump();
}

}  // namespace

::testing::AssertionResult follow(PtyHarness& t, std::initializer_list<Reply> replies) {
    // Keys typed ahead wait in the terminal until the program reads them; the
    // short quiet lets the rest of the screen arrive, so that no prompt still
    // seen from before the answer is taken for the next one.
    for (const Reply& r : replies) {
        if (!t.wait_for_text(r.prompt)) return missed(t, r.prompt);
        // wait_for_text returns as soon as the prompt shows, even if it was already there, so this
        // pause separates one reply from the next.
        t.wait_quiet(50);
        t.send(r.keys);
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult add_day_item(PtyHarness& t, std::string_view amount, char kind, char group,
                                        std::string_view description) {
    t.send_key("kf1");
    // The kind and group are single keys sent without RETURN, while an empty amount still sends
    // its RETURN.
    const auto answered = follow(t, {
                                        {"Select Month >> ", "\r"},
                                        {"Select Day >> ", "\r"},
                                        {"Enter Option >> ", t.terminfo("kf5")},
                                        {"Time >> ", "\r"},
                                        {"Amount >> ", std::string(amount) + "\r"},
                                        {"Obligation/Appointment >> ", std::string(1, kind)},
                                        {"Personal/Business >> ", std::string(1, group)},
                                        {"Description", std::string(description) + "\r"},
                                    });
    if (!answered) return answered;
    // follow returns once the description is sent, so the item counts as added only when the
    // option prompt shows.
    if (!t.wait_for_text("Enter Option >> ")) return missed(t, "Enter Option >> ");
    t.wait_quiet();
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult add_card(PtyHarness& t, std::string_view lines) {
    t.send_key("kf3");
    if (!t.answer("Rolodisk Function >> ", t.terminfo("kf5"))) return missed(t, "Rolodisk Function >> ");
    if (!t.answer("Press ESC to store name.", lines)) return missed(t, "Press ESC to store name.");
    // The text after the last CR: "A\rB" gives "B", and lines without a CR are taken whole. Lines
    // should not end in CR, which would leave nothing to wait for.
    const std::string_view last = lines.substr(lines.rfind('\r') == std::string_view::npos ? 0 : lines.rfind('\r') + 1);
    if (!t.wait_for_text(last)) return missed(t, last);
    t.wait_quiet();
    // Esc stores the card, so it goes only after the last line has shown on the screen.
    t.send("\033");
    if (!t.wait_for_text("Rolodisk Function >> ")) return missed(t, "Rolodisk Function >> ");
    t.wait_quiet();
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult back_to_menu(PtyHarness& t) {
    // The screen is checked before each Esc, because an Esc at the function menu ends the
    // organiser.
    for (int i = 0; i < 4 && t.dump().find(kMenuPrompt) == std::string::npos; ++i) {
        t.send("\033");
        // A byte following Esc too closely could be read with it as one key sequence.
        t.wait_quiet();
    }
    // The loop can end on its count right after the fourth Esc, so the screen is checked once
    // more.
    if (t.dump().find(kMenuPrompt) == std::string::npos) return missed(t, kMenuPrompt);
    return ::testing::AssertionSuccess();
}

void keep_clear_of_the_minute_turn(int seconds) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    if (local.tm_sec + seconds < 60) return;
    // At second 55 with 10 asked for, 65 is past the turn and the sleep is 6 seconds, to second 1.
    // Aiming at 61 leaves a second's margin beyond the turn.
    std::this_thread::sleep_for(std::chrono::seconds(61 - local.tm_sec));
}

}  // namespace kelm::test
