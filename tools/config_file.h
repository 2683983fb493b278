// kelm-config's logic: CONFIG.MRT from named settings, and an existing one
// described in words. The file is the byte image of the thirteen words of the
// display settings, least significant byte first.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kelm::tools {

using SettingWords = std::array<std::uint16_t, 13>;

inline constexpr std::size_t kConfigBytes = 26;

// What a new CONFIG.MRT starts from: 80 columns, dimming, Num Lock on in the
// Calculator, and readable colours (the CONFIG.MRT that ships has these).
SettingWords standard_settings();

// "yellow on blue", "yellow-on-blue", "yellow/blue", "white" (on black), or a
// hexadecimal colour byte such as 1E or 0x1E (background digit first).
std::optional<std::uint8_t> parse_colour(std::string_view text);

// "yellow on blue (1E)".
std::string describe_colour(std::uint8_t colour);

std::vector<std::uint8_t> config_image(const SettingWords& words);

// The settings as the organiser reads the file: a shorter file replaces only
// its own bytes of the built-in values, bytes past the 26th carry nothing.
SettingWords settings_from_image(std::span<const std::uint8_t> bytes);

// The settings of a file of these bytes, one line each, as the organiser takes them.
std::string describe_config(std::span<const std::uint8_t> bytes);

// The whole command: args without the program name. Returns the exit status
// (0 done, 1 a file could not be read or written, 2 bad input; nothing is
// written unless every setting is good).
int run_config_tool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace kelm::tools
