// SPDX-License-Identifier: MIT
#include "sync/vdir.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <memory>

namespace kelm::sync {

namespace {

// Lists, reads and writes the item files of one vdir folder. Each listed file carries a tag made
// of modification time, size and inode, such as "1700000000.5:312:42", so an edit or a replacement
// shows without reading the content. Reads, writes and removals share one store, created at first
// use and dropped by make(). Its folder sync is deferred, so sync_names() has to follow a batch of
// writes or removals.
std::string tag_of_stat(const struct stat& st) {
    return std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec) + ":" +
           std::to_string(st.st_size) + ":" + std::to_string(st.st_ino);
}

}  // namespace

Collection::Collection(const std::filesystem::path& folder, std::string_view extension, platform::SystemCalls& calls)
    : m_folder(folder), m_extension(extension), m_calls(&calls) {}

platform::Files& Collection::store() const {
    if (!m_files) {
        m_files = std::make_unique<platform::Files>(m_folder, std::filesystem::path{}, *m_calls);
        m_files->defer_folder_sync();
    }
    return *m_files;
}

bool Collection::exists() const {
    std::error_code ec;
    return std::filesystem::is_directory(m_folder, ec);
}

std::optional<platform::Failure> Collection::make() {
    std::error_code ec;
    std::filesystem::create_directories(m_folder, ec);
    // Dropped so that the next use builds a store on the folder as it is now.
    m_files.reset();
    if (ec) return platform::system_failure(ec.value());
    if (!exists()) return platform::system_failure(ENOTDIR);
    return std::nullopt;
}

std::vector<VdirFile> Collection::files() const {
    std::vector<VdirFile> out;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(m_folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!name.ends_with(m_extension) || name.starts_with(".")) continue;
        struct stat st {};
        // A link is described as itself, so it is listed but not marked as a regular file; a file
        // that vanished since the listing is skipped.
        if (::lstat(it->path().c_str(), &st) != 0) continue;
        out.push_back({name, tag_of_stat(st), S_ISREG(st.st_mode)});
    }
    // Directory order is unspecified; sorting by name makes runs repeatable.
    std::sort(out.begin(), out.end(), [](const VdirFile& a, const VdirFile& b) { return a.name < b.name; });
    return out;
}

bool Collection::read(const std::string& name, std::string& text) const {
    const platform::ReadResult r = store().read(name, kLargestItem);
    // A file of exactly kLargestItem bytes is accepted, a larger one refused; on refusal the
    // caller's text is left untouched.
    if (r.status != platform::ReadResult::Status::kRead || r.file_size > kLargestItem) return false;
    text.assign(r.bytes.begin(), r.bytes.end());
    return true;
}

std::optional<platform::Failure> Collection::write(const std::string& name, std::string_view text,
                                                   platform::Files::Target target) {
    return store().write(name, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), target);
}

std::optional<platform::Failure> Collection::remove(const std::string& name) { return store().remove(name); }

void Collection::sync_names() {
    if (m_files) m_files->sync_folder();
}

// Empty when the file cannot be examined, which no real tag can be, since those always hold their
// separators.
std::string Collection::tag_of(const std::string& name) const {
    struct stat st {};
    if (::lstat((m_folder / name).c_str(), &st) != 0) return {};
    return tag_of_stat(st);
}

}  // namespace kelm::sync
