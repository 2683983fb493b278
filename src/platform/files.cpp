#include "platform/files.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace kelm::platform {

namespace fs = std::filesystem;

namespace {

std::string trim_blanks(std::string_view s) {
    std::size_t end = s.find_last_not_of(' ');
    std::size_t begin = s.find_first_not_of(' ');
    if (end == std::string_view::npos) return {};
    return std::string(s.substr(begin, end - begin + 1));
}

bool same_ignoring_case(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::toupper(x) == std::toupper(y);
           });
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
    return ext.empty() ? name : name + "." + ext;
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
