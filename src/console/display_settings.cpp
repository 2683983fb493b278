// SPDX-License-Identifier: MIT
#include "console/display_settings.h"

#include <algorithm>

namespace kelm::console {

// Converts the words to and from a byte image, low byte first, and brings the column word to 40 or
// 80. An overlay starts from the image of the current settings, so input of odd length replaces
// just the low byte of its last word. Normalising is a separate call that overlaid_with does not
// make.
DisplaySettings::Image DisplaySettings::image() const {
    Image bytes{};
    for (std::size_t w = 0; w < words.size(); ++w) {
        bytes[2 * w] = static_cast<std::uint8_t>(words[w] & 0xFF);
        bytes[2 * w + 1] = static_cast<std::uint8_t>(words[w] >> 8);
    }
    return bytes;
}

DisplaySettings DisplaySettings::overlaid_with(std::span<const std::uint8_t> bytes) const {
    Image laid = image();
    std::copy_n(bytes.begin(), std::min(bytes.size(), laid.size()), laid.begin());
    DisplaySettings result;
    for (std::size_t w = 0; w < words.size(); ++w)
        result.words[w] = static_cast<std::uint16_t>(laid[2 * w] | laid[2 * w + 1] << 8);
    return result;
}

void DisplaySettings::normalise_columns() {
    std::uint16_t& columns = words[kColumnCount];
    if (columns > 80) {
        // Taken before columns is overwritten, since columns refers into words: 92 gives a dimming
        // word of 12 and 80 columns.
        words[kDimmingSwitch] = static_cast<std::uint16_t>(columns - 80);
        columns = 80;
    } else if (columns != 40) {
        columns = 80;
    }
}

}  // namespace kelm::console
