// Whole-file load and save of the data files through 11-character name fields
// ("CALC    MRT"). A failed save is the disk-full stop.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace kelm::console { class Console; }

namespace kelm::storage {

class Storage {
public:
    explicit Storage(console::Console& con) : m_con(con) {}

    // Reads the file into the buffer, cut at the buffer's size; false, with the
    // buffer untouched, when there is no such file.
    bool load_file(std::string_view name_field, std::span<std::uint8_t> buffer);

    // Replaces the file with the bytes. On failure shows "ERROR - No DISK Space!",
    // waits for a key and ends the program; the old file stays as it was.
    void save_file(std::string_view name_field, std::span<const std::uint8_t> bytes);

private:
    console::Console& m_con;
};

}  // namespace kelm::storage
