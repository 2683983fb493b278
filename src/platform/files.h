// Whole files by name in the data folder: case-insensitive lookup, the support
// folder for the files that are only read, bounded reads and atomic saves.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kelm::platform {

class Files {
public:
    Files(std::filesystem::path data_dir, std::filesystem::path support_dir);

    // Reads at most max_bytes of the named file; nothing when it does not exist.
    std::optional<std::vector<std::uint8_t>> read(const std::string& name, std::size_t max_bytes) const;

    // Replaces the named file with bytes through a synced temporary file;
    // false when any step fails, and then the old file is untouched.
    bool write(const std::string& name, std::span<const std::uint8_t> bytes);

    const std::filesystem::path& data_dir() const { return m_data; }

    // The data folder's file of that name, found without regard to case.
    std::optional<std::filesystem::path> find(const std::filesystem::path& dir, const std::string& name) const;

private:
    static bool is_support_file(const std::string& name);

    std::filesystem::path m_data;
    std::filesystem::path m_support;
};

// Maps an 11-character name field ("CALC    MRT") to a file name ("CALC.MRT").
std::string file_name_of(std::string_view field);

}  // namespace kelm::platform
