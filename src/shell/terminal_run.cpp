// SPDX-License-Identifier: MIT
#include "shell/terminal_run.h"

#include <cstdlib>

#include "platform/terminal/terminal.h"
#include "settings/settings.h"
#include "shell/organiser.h"

namespace kelm::shell {

namespace {

// NO_COLOR set to a value that is not empty, or colour = "never", draws as
// without colours; an empty NO_COLOR counts as unset, as the convention says.
bool colour_allowed(const settings::Settings& s) {
    const char* no_colour = std::getenv("NO_COLOR");
    return s.colour && (no_colour == nullptr || *no_colour == '\0');
}

}  // namespace

int run_on_terminal(const std::filesystem::path& data, const std::filesystem::path& support) {
    // Its problems are shown at the first prompt: standard error is hidden behind the screen.
    const settings::SettingsFile file = settings::read_settings(data);
    platform::TerminalPlatform terminal(platform::Files(data, support), colour_allowed(file.settings));
    Organiser organiser(terminal);
    organiser.use_settings(file);
    return organiser.run();
}

}  // namespace kelm::shell
