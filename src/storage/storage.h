// Whole-file load and save of the data files through 11-character name fields
// ("CALC    MRT"). A failed save throws SaveFailed; the caller decides what the
// user is told.
#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kelm::platform {
class Files;
}

namespace kelm::storage {

// A save that could not be completed; the old file is left as it was.
class SaveFailed : public std::runtime_error {
public:
    explicit SaveFailed(const std::string& file) : std::runtime_error("cannot write " + file), m_file(file) {}
    const std::string& file() const { return m_file; }

private:
    std::string m_file;
};

class Storage {
public:
    explicit Storage(platform::Files& files) : m_files(files) {}

    // Reads the file into the buffer, cut at the buffer's size; false, with the
    // buffer untouched, when there is no such file.
    bool load_file(std::string_view name_field, std::span<std::uint8_t> buffer);

    // Replaces the file with the bytes; throws SaveFailed when that fails.
    void save_file(std::string_view name_field, std::span<const std::uint8_t> bytes);

private:
    platform::Files& m_files;
};

}  // namespace kelm::storage
