// SPDX-License-Identifier: MIT
// CONFIG.MRT in words: its settings named as a user types them ("--columns
// 40", "yellow on blue"), set one by one into the words, and a file's
// settings described one line each, as the organiser takes them.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "console/display_settings.h"

namespace kelm::console {

// "yellow on blue", "yellow-on-blue", "yellow/blue", "white" (on black), or a
// hexadecimal colour byte such as 1E or 0x1E (background digit first).
std::optional<std::uint8_t> parse_colour(std::string_view text);

// "yellow on blue (1E)".
std::string describe_colour(std::uint8_t colour);

// The settings of a file of these bytes, one line each, as the organiser takes them.
std::string describe_config(std::span<const std::uint8_t> bytes);

// A setting of the file by its name ("columns", "notepad", "module2", ...).
struct ConfigSetting {
    enum class Kind { kColour, kColumns, kDimming, kNumLock, kDefaultKind, kAmount };
    const char* name;
    Kind kind;
    int word;
};

// Every setting, in the order the help lists them.
std::span<const ConfigSetting> config_settings();
const ConfigSetting* find_config_setting(std::string_view name);

// Stores one setting's value; an error message when the value is not one it takes.
std::optional<std::string> apply_config_setting(const ConfigSetting& setting, const std::string& raw,
                                                DisplaySettings& words);

}  // namespace kelm::console
