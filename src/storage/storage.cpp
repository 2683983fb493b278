#include "storage/storage.h"

#include <algorithm>

#include "console/console.h"

namespace kelm::storage {

bool Storage::load_file(std::string_view name_field, std::span<std::uint8_t> buffer) {
    auto bytes = m_con.platform().files().read(platform::file_name_of(name_field), buffer.size());
    if (!bytes) return false;
    std::copy(bytes->begin(), bytes->end(), buffer.begin());
    return true;
}

void Storage::save_file(std::string_view name_field, std::span<const std::uint8_t> bytes) {
    if (m_con.platform().files().write(platform::file_name_of(name_field), bytes)) return;
    m_con.print_string("ERROR - No DISK Space!");
    m_con.wait_for_key();
    throw console::ProgramEnd{};
}

}  // namespace kelm::storage
