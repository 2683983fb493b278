// SPDX-License-Identifier: MIT
// The keys that leave a screen and where each one goes.
#include <gtest/gtest.h>

#include "console/screen_code.h"
#include "platform/keys.h"

namespace kelm::console {
namespace {

// Checks how leaving_key turns a key press into the place to go next. A case pairs a key with the
// module that owns the screen, and the month calendar is passed as the screen to go back to
// throughout. The answer is a target screen, a request for help, or nothing when the key does not
// leave.
TEST(LeavingKeys, EscGoesBackFunctionKeysToOtherModulesF10ToHelp) {
    const ScreenCode calendar = book_screen(SubScreen::kMonthCalendar);
    struct Case {
        const char* what;
        int key;
        Module own;
        // Empty means that the key stays with the screen: its own module key, F5 or a letter.
        std::optional<Leaving> expected;
    };
    const Case cases[] = {
        {"Esc goes back", key::kEsc, Module::kAppointments, Leaving{false, calendar}},
        {"F1 from the Note Pad", key::kF1, Module::kNotePad, Leaving{false, resume(Module::kAppointments)}},
        {"F4 from the book", key::kF4, Module::kAppointments, Leaving{false, resume(Module::kCalculator)}},
        {"F10 is help", key::kF10, Module::kRolodisk, Leaving{true, {}}},
        {"a module's own key stays", key::kF3, Module::kRolodisk, std::nullopt},
        {"F1 at the function menu", key::kF1, Module::kMenu, Leaving{false, resume(Module::kAppointments)}},
        {"F5 is the screen's own", key::kF5, Module::kNotePad, std::nullopt},
        {"a letter", 'A', Module::kNotePad, std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<Leaving> got = leaving_key(c.key, c.own, calendar);
        // Must stop the test on a mismatch, because the lines below read c.expected whenever got
        // has a value.
        ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.what;
        if (!got) continue;
        EXPECT_EQ(got->help, c.expected->help) << c.what;
        EXPECT_EQ(got->target, c.expected->target) << c.what;
    }
}

}  // namespace
}  // namespace kelm::console
