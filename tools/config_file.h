// kelm-config's logic: CONFIG.MRT from named settings, and an existing one
// described in words. A new file starts from the readable settings that ship.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kelm::tools {

// "yellow on blue", "yellow-on-blue", "yellow/blue", "white" (on black), or a
// hexadecimal colour byte such as 1E or 0x1E (background digit first).
std::optional<std::uint8_t> parse_colour(std::string_view text);

// "yellow on blue (1E)".
std::string describe_colour(std::uint8_t colour);

// The settings of a file of these bytes, one line each, as the organiser takes them.
std::string describe_config(std::span<const std::uint8_t> bytes);

// The whole command: args without the program name. Returns the exit status
// (0 done, 1 a file could not be read or written, 2 bad input; nothing is
// written unless every setting is good).
int run_config_tool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace kelm::tools
