#include "storage/storage.h"

#include <algorithm>

#include "platform/files.h"

namespace kelm::storage {

bool Storage::load_file(std::string_view name_field, std::span<std::uint8_t> buffer) {
    auto bytes = m_files.read(platform::file_name_of(name_field), buffer.size());
    if (!bytes) return false;
    std::copy(bytes->begin(), bytes->end(), buffer.begin());
    return true;
}

void Storage::save_file(std::string_view name_field, std::span<const std::uint8_t> bytes) {
    const std::string name = platform::file_name_of(name_field);
    if (!m_files.write(name, bytes)) throw SaveFailed(name);
}

}  // namespace kelm::storage
