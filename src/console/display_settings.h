// SPDX-License-Identifier: MIT
// The display settings: thirteen 16-bit words (colours, column count, Num Lock
// switch, default kind, amount switch, module colours, dimming switch) and
// CONFIG.MRT, their 26-byte image, least significant byte first.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "console/screen_code.h"

namespace kelm::console {

struct DisplaySettings {
    enum Word {
        kCurrentColour,
        kFrameColour,
        kHighlightColour,
        kColumnCount,
        kNumLockSwitch,
        kDefaultKind,
        kAmountSwitch,
        kModuleColour0,
        kDimmingSwitch = 12,
        kWordCount = 13
    };
    static constexpr std::size_t kImageSize = 2 * kWordCount;
    using Words = std::array<std::uint16_t, kWordCount>;
    using Image = std::array<std::uint8_t, kImageSize>;

    // The built-in values, in force where no CONFIG.MRT says otherwise.
    Words words{0x4F, 0x40, 0x0E, 80, 1, 0, 0, 0, 0, 0, 0, 0, 0};

    constexpr std::uint16_t& operator[](int w) { return words[static_cast<std::size_t>(w)]; }
    constexpr std::uint16_t operator[](int w) const { return words[static_cast<std::size_t>(w)]; }
    // A colour word's colour byte: its low byte.
    constexpr std::uint8_t colour(int w) const { return static_cast<std::uint8_t>((*this)[w] & 0xFF); }
    constexpr std::uint8_t module_colour(Module module) const { return colour(kModuleColour0 + number_of(module)); }
    constexpr std::uint8_t frame_colour() const { return colour(kFrameColour); }
    bool operator==(const DisplaySettings&) const = default;

    Image image() const;
    // The settings of a file's bytes laid over these: a shorter file replaces
    // only its own bytes, bytes past the 26th carry nothing.
    DisplaySettings overlaid_with(std::span<const std::uint8_t> bytes) const;
    // A column word over 80 means 80 columns with the excess as the dimming
    // word; any other count than 40 means 80.
    void normalise_columns();
};

// The frame colour the start-up screen sets (white on red); a CONFIG.MRT too
// short to reach the frame word leaves it in force.
inline constexpr std::uint16_t kStartupFrameColour = 0x4F;

// The settings in force when the organiser reads CONFIG.MRT: the built-in
// values with the start-up screen's frame.
constexpr DisplaySettings settings_before_config() {
    DisplaySettings s;
    s[DisplaySettings::kFrameColour] = kStartupFrameColour;
    return s;
}

// The readable colours that ship in CONFIG.MRT: 80 columns, dimming, Num Lock
// on in the Calculator, a black on grey frame, white on blue, green, magenta
// and red windows.
constexpr DisplaySettings readable_settings(int columns = 80) {
    DisplaySettings s;
    s.words = {0x1F, 0x70, 0x0E, static_cast<std::uint16_t>(columns), 1, 0, 0, 0x07, 0x1F, 0x2F, 0x5F, 0x4F, 0};
    return s;
}

}  // namespace kelm::console
