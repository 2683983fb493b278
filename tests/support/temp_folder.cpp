// SPDX-License-Identifier: MIT
#include "support/temp_folder.h"

#include <unistd.h>

#include <atomic>
#include <fstream>
#include <iterator>

namespace kelm::test {

// The process id and a counter name the folder, so process 4321 makes 4321-0, then 4321-1.
// Anything left there by an earlier process with the same id is cleared first, so the folder
// starts empty.
TempFolder::TempFolder() {
    static std::atomic<int> counter{0};
    m_path = std::filesystem::temp_directory_path() /
             ("kelm-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(m_path);
    std::filesystem::create_directories(m_path);
}

TempFolder::~TempFolder() {
    std::error_code ec;
    // The error_code form reports a failed removal without throwing, since an exception leaving a
    // destructor would terminate the program.
    std::filesystem::remove_all(m_path, ec);
}

void TempFolder::write_file(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
    std::ofstream out(m_path / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void TempFolder::write_file(const std::string& name, std::string_view text) const {
    write_file(name, std::vector<std::uint8_t>(text.begin(), text.end()));
}

bool TempFolder::has_file(const std::string& name) const { return std::filesystem::exists(m_path / name); }

std::vector<std::uint8_t> TempFolder::read_file(const std::string& name) const {
    std::ifstream in(m_path / name, std::ios::binary);
    // A file that can't be opened gives an empty vector, just as an empty file does; has_file
    // tells them apart.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace kelm::test
