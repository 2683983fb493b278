// SPDX-License-Identifier: MIT
// The way from a module's screens to the rest of the organiser: switching to
// another screen, help for the current one, today's date. The shell
// implements it; the screens see only this.
#pragma once

#include "calendar/dates.h"
#include "console/screen_code.h"

namespace kelm::storage {
class Storage;
}

namespace kelm::console {

class Console;

class Navigator {
public:
    virtual ~Navigator() = default;

    // Dims the window being left and makes the code's module current; the main
    // loop opens the screen when the calling screen has returned.
    virtual void module_switch(ScreenCode code) = 0;
    // Help for the current screen; the screen is drawn again afterwards.
    virtual void show_help() = 0;
    // Today's date, fixed at start-up.
    virtual calendar::PackedDate today() const = 0;

    // Goes where a leaving key leads.
    void follow(const Leaving& leaving) {
        if (leaving.help)
            show_help();
        else
            module_switch(leaving.target);
    }
};

// What every module screen works with.
struct ScreenContext {
    Console& console;
    storage::Storage& storage;
    Navigator& navigator;
};

}  // namespace kelm::console
