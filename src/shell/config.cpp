// SPDX-License-Identifier: MIT
#include "shell/config.h"

#include <array>

#include "console/console.h"
#include "storage/storage.h"

namespace kelm::shell {

// The file's bytes replace those of the settings in force; the layouts exist
// for 40 and 80 columns only, so any other count is taken as 80.
void read_configuration(console::Console& con, storage::Storage& files) {
    using console::DisplaySettings;
    DisplaySettings& settings = con.settings();
    DisplaySettings::Image image = settings.image();
    files.load_file("CONFIG  MRT", image);
    settings = settings.overlaid_with(image);
    settings.normalise_columns();
    const int columns = settings[DisplaySettings::kColumnCount];
    con.set_columns(columns);
    con.set_video_mode(columns == 40 ? 1 : 3);
}

}  // namespace kelm::shell
