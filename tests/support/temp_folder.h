// SPDX-License-Identifier: MIT
// A fresh temporary folder for one test, removed with it, and the few file
// operations tests use to prepare and inspect data files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kelm::test {

class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    void write_file(const std::string& name, const std::vector<std::uint8_t>& bytes) const;
    void write_file(const std::string& name, std::string_view text) const;
    bool has_file(const std::string& name) const;
    std::vector<std::uint8_t> read_file(const std::string& name) const;

private:
    std::filesystem::path m_path;
};

}  // namespace kelm::test
