// SPDX-License-Identifier: MIT
#include "cli/output_file.h"

#include <cerrno>

#include "platform/files.h"

namespace kelm::cli {

// Splits the path into folder and file name, as Files writes by name within one folder; a bare
// name such as out.csv goes to the current folder. Only an ENOENT failure has its reason reworded.
std::optional<platform::Failure> write_named_file(const std::filesystem::path& path,
                                                  std::span<const std::uint8_t> bytes) {
    const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    platform::Files files(folder, {});
    std::optional<platform::Failure> failure = files.write(path.filename().string(), bytes);
    if (failure && failure->error == ENOENT) failure->reason = "no such folder " + folder.string();
    return failure;
}

}  // namespace kelm::cli
