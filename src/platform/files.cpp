#include "platform/files.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>

#include "platform/cp437.h"

namespace kelm::platform {

namespace fs = std::filesystem;

namespace {

std::u32string characters_as_cp437(std::string_view name) {
    std::u32string out;
    for (char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        out += byte < 0x80 ? char32_t{byte} : cp437_to_unicode(byte);
    }
    return out;
}

std::string trim_blanks(std::string_view s) {
    std::size_t end = s.find_last_not_of(' ');
    std::size_t begin = s.find_first_not_of(' ');
    if (end == std::string_view::npos) return {};
    return std::string(s.substr(begin, end - begin + 1));
}

// The characters of a name on disk: UTF-8, or, where it is not, the code page
// 437 bytes that earlier versions wrote.
std::u32string characters_of(std::string_view name) {
    std::u32string out;
    for (std::size_t i = 0; i < name.size();) {
        const auto lead = static_cast<unsigned char>(name[i]);
        const std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : 0;
        bool valid = length != 0 && i + length <= name.size();
        char32_t c = length == 1 ? lead : length == 2 ? lead & 0x1F : lead & 0x0F;
        for (std::size_t k = 1; valid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(name[i + k]);
            valid = (next & 0xC0) == 0x80;
            c = c << 6 | (next & 0x3F);
        }
        if (!valid) return characters_as_cp437(name);
        out += c;
        i += length;
    }
    return out;
}

// Upper case for ASCII and for the accented letters of Latin-1 (é and É).
char32_t folded(char32_t c) {
    if (c >= 'a' && c <= 'z') return c - 32;
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 32;
    return c;
}

bool same_ignoring_case(const std::string& a, const std::string& b) {
    const std::u32string x = characters_of(a), y = characters_of(b);
    return x.size() == y.size() &&
           std::equal(x.begin(), x.end(), y.begin(), [](char32_t p, char32_t q) { return folded(p) == folded(q); });
}

bool write_all(int fd, std::span<const std::uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

std::string file_name_of(std::string_view field) {
    std::string name = trim_blanks(field.substr(0, std::min<std::size_t>(8, field.size())));
    std::string ext = field.size() > 8 ? trim_blanks(field.substr(8, 3)) : std::string{};
    // A name part that is empty or holds a path separator must not leave the data folder.
    std::replace(name.begin(), name.end(), '/', '_');
    std::replace(ext.begin(), ext.end(), '/', '_');
    if (name.empty() || name == "." || name == "..") name = "_" + name;
    // On disk the name is UTF-8: an accented letter typed in the organiser's code page becomes its character.
    std::string utf8;
    for (char32_t c : characters_as_cp437(ext.empty() ? name : name + "." + ext)) append_utf8(utf8, c);
    return utf8;
}

Files::Files(fs::path data_dir, fs::path support_dir)
    : m_data(std::move(data_dir)), m_support(std::move(support_dir)) {}

bool Files::is_support_file(const std::string& name) {
    std::string upper = name;
    for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper == "CONFIG.MRT" || upper == "INTRO.MRT" ||
           (upper.size() > 4 && upper.substr(upper.size() - 4) == ".HLP");
}

std::optional<fs::path> Files::find(const fs::path& dir, const std::string& name) const {
    std::error_code ec;
    fs::path exact = dir / name;
    if (fs::is_regular_file(exact, ec)) return exact;
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
        if (same_ignoring_case(entry.path().filename().string(), name) && entry.is_regular_file(ec))
            return entry.path();
    }
    return std::nullopt;
}

std::optional<std::vector<std::uint8_t>> Files::read(const std::string& name, std::size_t max_bytes) const {
    std::optional<fs::path> path = find(m_data, name);
    if (!path && is_support_file(name) && !m_support.empty()) path = find(m_support, name);
    if (!path) return std::nullopt;
    std::FILE* f = std::fopen(path->c_str(), "rb");
    if (!f) return std::nullopt;
    std::vector<std::uint8_t> bytes(max_bytes);
    std::size_t n = std::fread(bytes.data(), 1, max_bytes, f);
    std::fclose(f);
    bytes.resize(n);
    return bytes;
}

bool Files::write(const std::string& name, std::span<const std::uint8_t> bytes) {
    fs::path target = find(m_data, name).value_or(m_data / name);
    fs::path temp = target;
    temp += ".new";
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    bool ok = write_all(fd, bytes) && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (ok) ok = std::rename(temp.c_str(), target.c_str()) == 0;
    if (!ok) {
        ::unlink(temp.c_str());
        return false;
    }
    if (int dir = ::open(m_data.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

}  // namespace kelm::platform
