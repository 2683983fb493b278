// SPDX-License-Identifier: MIT
// The display settings and their 26-byte image: byte order, shorter and
// longer files laid over the settings in force, and the column count.
#include <gtest/gtest.h>

#include "console/display_settings.h"

namespace kelm::console {
namespace {

// Checks how the display settings turn into bytes and back, and how an odd column count is put
// right. A setting is a 16-bit word stored low byte first, so word n sits at bytes 2n and 2n + 1.
// Laying an image over settings changes just the bytes the image has, which the tests show by
// reading single words afterwards.
TEST(DisplaySettingsImage, WordsAreLittleEndianAndReadBack) {
    DisplaySettings s = readable_settings(40);
    s[DisplaySettings::kDefaultKind] = 'O';
    const DisplaySettings::Image image = s.image();
    EXPECT_EQ(image[2], 0x70);
    EXPECT_EQ(image[3], 0x00);
    EXPECT_EQ(image[6], 40);
    EXPECT_EQ(image[10], 'O');
    EXPECT_EQ(DisplaySettings{}.overlaid_with(image), s);
}

TEST(DisplaySettingsImage, AFileReplacesOnlyItsOwnBytes) {
    const DisplaySettings base = readable_settings();
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        int word;
        std::uint16_t value;
    };
    // All bytes are 0xFF except 24 and 25, the last word of the image, which read low byte first
    // as 1.
    std::vector<std::uint8_t> long_file(4000, 0xFF);
    long_file[24] = 1;
    long_file[25] = 0;
    for (const Case& c : {Case{"empty", {}, DisplaySettings::kCurrentColour, 0x1F},
                          Case{"one byte: the low half of the first word", {0x2E}, DisplaySettings::kCurrentColour, 0x2E},
                          Case{"three bytes", {1, 0, 0x30}, DisplaySettings::kFrameColour, 0x30},
                          Case{"three bytes keep the rest", {1, 0, 0x30}, DisplaySettings::kColumnCount, 80},
                          Case{"4000 bytes: only the 26 count", long_file, DisplaySettings::kDimmingSwitch, 1}}) {
        EXPECT_EQ(base.overlaid_with(c.bytes)[c.word], c.value) << c.what;
    }
}

TEST(DisplaySettingsColumns, OnlyFortyAndEightyAreLayouts) {
    struct Case {
        std::uint16_t columns;
        std::uint16_t shown, dimming;
    };
    // A count above 80 becomes 80 and the excess goes to the dimming switch: 100 gives 80 and 20.
    // Below 80, anything but 40 becomes 80 and the switch stays 0.
    for (const Case& c : {Case{40, 40, 0}, Case{80, 80, 0}, Case{81, 80, 1}, Case{100, 80, 20}, Case{50, 80, 0},
                          Case{0, 80, 0}, Case{39, 80, 0}}) {
        DisplaySettings s;
        s[DisplaySettings::kColumnCount] = c.columns;
        s.normalise_columns();
        EXPECT_EQ(s[DisplaySettings::kColumnCount], c.shown) << c.columns;
        EXPECT_EQ(s[DisplaySettings::kDimmingSwitch], c.dimming) << c.columns;
    }
}

}  // namespace
}  // namespace kelm::console
