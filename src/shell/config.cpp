#include "shell/config.h"

#include <array>

#include "console/console.h"
#include "storage/storage.h"

namespace kelm::shell {

void read_configuration(console::Console& con, storage::Storage& files) {
    using console::DisplaySettings;
    DisplaySettings& settings = con.settings();
    std::array<std::uint8_t, DisplaySettings::kWordCount * 2> image{};
    for (int w = 0; w < DisplaySettings::kWordCount; ++w) {
        image[2 * w] = settings[w] & 0xFF;
        image[2 * w + 1] = settings[w] >> 8;
    }
    files.load_file("CONFIG  MRT", image);
    for (int w = 0; w < DisplaySettings::kWordCount; ++w)
        settings[w] = static_cast<std::uint16_t>(image[2 * w] | image[2 * w + 1] << 8);

    int columns = settings[DisplaySettings::kColumnCount];
    if (columns > 80) {
        settings[DisplaySettings::kDimmingSwitch] = static_cast<std::uint16_t>(columns - 80);
        columns = 80;
    }
    // The layouts exist for 40 and 80 columns only; any other count is taken as 80.
    if (columns != 40) columns = 80;
    con.set_columns(columns);
    con.set_video_mode(columns == 40 ? 1 : 3);
}

}  // namespace kelm::shell
