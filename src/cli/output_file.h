// SPDX-License-Identifier: MIT
// A file the user named on the command line (an export, a CONFIG.MRT),
// written through the atomic save in its own folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>

#include "platform/failure.h"

namespace kelm::cli {

// Writes the file whole or leaves the one it would replace as it was; the
// failure when it could not. A folder that is not there was never the data
// folder: its reason is "no such folder DIR", not "folder gone".
std::optional<platform::Failure> write_named_file(const std::filesystem::path& path,
                                                  std::span<const std::uint8_t> bytes);

}  // namespace kelm::cli
