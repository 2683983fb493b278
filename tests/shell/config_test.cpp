// SPDX-License-Identifier: MIT
// CONFIG.MRT read at start-up: column counts, dimming, shorter and longer files.
#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>

#include "support/harness.h"

namespace kelm::test {
namespace {

using console::DisplaySettings;

// Starts the organiser with different CONFIG.MRT contents and checks the column count, dimming
// switch and screen mode that result. The file is a row of 16-bit words, low byte first, laid over
// the built-in settings, so a short file changes just the words it has. The table holds one case
// per start, and two further tests look at files shorter and longer than the settings.
struct ConfigCase {
    const char* name;
    std::vector<std::uint8_t> file;  // empty: no file
    int columns;
    int dimming;
    int mode;
};

// GoogleTest finds this function by its name and argument type and uses it to show the parameter.
void PrintTo(const ConfigCase& c, std::ostream* out) {
    if (c.file.empty()) *out << "no file";
    else *out << "file";
    for (std::uint8_t b : c.file) {
        // Room for a blank, two hex digits and the closing NUL.
        char hex[4];
        std::snprintf(hex, sizeof hex, " %02X", b);
        *out << hex;
    }
    *out << ": " << c.columns << " columns, dimming " << c.dimming << ", mode " << c.mode;
}

class ConfigTest : public ::testing::TestWithParam<ConfigCase> {};

TEST_P(ConfigTest, SetsTheLayout) {
    const ConfigCase& c = GetParam();
    Harness s;
    if (!c.file.empty()) s.write_file("CONFIG.MRT", c.file);
    s.start_at_menu();
    console::Console& con = s.organiser().console();
    EXPECT_EQ(con.columns(), c.columns);
    EXPECT_EQ(con.settings()[DisplaySettings::kDimmingSwitch], c.dimming);
    EXPECT_EQ(s.screen().mode(), c.mode);
    s.quit();
}

// The low byte comes first: 40 becomes 28 00 in hex.
std::vector<std::uint8_t> words(std::initializer_list<std::uint16_t> ws) {
    std::vector<std::uint8_t> bytes;
    for (auto w : ws) {
        bytes.push_back(w & 0xFF);
        bytes.push_back(w >> 8);
    }
    return bytes;
}

// The fourth word is the column count. 40 is taken as it is; above 80 the excess becomes the
// dimming value, so 81 gives 80 columns and dimming 1, and 100 gives 20. 50 falls back to 80. The
// case names become part of the test names, so they must consist of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Files, ConfigTest,
    ::testing::Values(ConfigCase{"no_file", {}, 80, 0, 3},
                      ConfigCase{"columns_40", words({0x1F, 0x40, 0x0E, 40}), 40, 0, 1},
                      ConfigCase{"columns_81", words({0x1F, 0x40, 0x0E, 81}), 80, 1, 3},
                      ConfigCase{"dimming_switch", words({0x1F, 0x40, 0x0E, 80, 1, 0, 0, 0, 0, 0, 0, 0, 1}), 80, 1, 3},
                      ConfigCase{"columns_100", words({0x1F, 0x40, 0x0E, 100}), 80, 20, 3},
                      ConfigCase{"columns_50", words({0x1F, 0x40, 0x0E, 50}), 80, 0, 3},
                      ConfigCase{"one_byte", std::vector<std::uint8_t>{0x1F}, 80, 0, 3}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Config, ShortFileReplacesOnlyItsOwnBytes) {
    Harness s;
    s.write_file("CONFIG.MRT", words({0x2E, 0x30, 0x0A, 80}));
    s.start_at_menu();
    const DisplaySettings& d = s.organiser().console().settings();
    EXPECT_EQ(d[DisplaySettings::kFrameColour], 0x30);
    EXPECT_EQ(d[DisplaySettings::kHighlightColour], 0x0A);
    EXPECT_EQ(d[DisplaySettings::kNumLockSwitch], 1) << "built-in value kept";
    s.quit();
}

TEST(Config, LongerFileCarriesNothingPastTheSettings) {
    Harness s;
    auto bytes = words({0x1F, 0x40, 0x0E, 80, 0, 'O', 1, 0, 0x1F, 0x2F, 0x3F, 0x5F, 0});
    // The 13 words take 26 bytes and the rest is filled with FF. The dimming switch is the last of
    // these words, next to the filler.
    bytes.resize(4000, 0xFF);
    s.write_file("CONFIG.MRT", bytes);
    s.start_at_menu();
    const DisplaySettings& d = s.organiser().console().settings();
    EXPECT_EQ(d[DisplaySettings::kDefaultKind], 'O');
    EXPECT_EQ(d[DisplaySettings::kDimmingSwitch], 0);
    s.quit();
}

}  // namespace
}  // namespace kelm::test
