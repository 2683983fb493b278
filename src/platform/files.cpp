// SPDX-License-Identifier: MIT
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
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

// Symbolic links followed before a save gives up, as the system does.
constexpr int kLinkLimit = 40;
// Names tried for a temporary file or a copy set aside before giving up.
constexpr int kNameTries = 1000;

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
        char32_t c = 0;
        const std::size_t length = decode_utf8(name, i, c);
        if (length == 0) return characters_as_cp437(name);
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

// The error number of the call that just failed, never 0.
int last_error() { return errno != 0 ? errno : EIO; }

int write_all(SystemCalls& calls, int fd, std::span<const std::uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = calls.write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return last_error();
        if (n == 0) return ENOSPC;
        done += static_cast<std::size_t>(n);
    }
    return 0;
}

// Nothing for 0, else the failure of that error number, read or saved.
std::optional<Failure> failure_of(int error) {
    if (error == 0) return std::nullopt;
    return system_failure(error);
}
std::optional<Failure> save_failure_of(int error) {
    if (error == 0) return std::nullopt;
    return save_failure(error);
}

// The n-th name tried for a new file beside base: "base" + suffix, then with 1, 2, ...
std::string numbered(const std::string& base, const char* suffix, int n) {
    return base + suffix + (n == 0 ? std::string() : std::to_string(n));
}

}  // namespace

// --- the machine's calls ------------------------------------------------------------------

int SystemCalls::openat(int dir, const char* path, int flags, mode_t mode) { return ::openat(dir, path, flags, mode); }
ssize_t SystemCalls::read(int fd, void* buffer, std::size_t size) { return ::read(fd, buffer, size); }
ssize_t SystemCalls::write(int fd, const void* bytes, std::size_t size) { return ::write(fd, bytes, size); }
int SystemCalls::fstat(int fd, struct stat* st) { return ::fstat(fd, st); }
int SystemCalls::fstatat(int dir, const char* path, struct stat* st, int flags) {
    return ::fstatat(dir, path, st, flags);
}
ssize_t SystemCalls::readlinkat(int dir, const char* path, char* buffer, std::size_t size) {
    return ::readlinkat(dir, path, buffer, size);
}
int SystemCalls::fchmod(int fd, mode_t mode) { return ::fchmod(fd, mode); }
int SystemCalls::fchown(int fd, uid_t owner, gid_t group) { return ::fchown(fd, owner, group); }
int SystemCalls::fsync(int fd) { return ::fsync(fd); }
int SystemCalls::close(int fd) { return ::close(fd); }
int SystemCalls::renameat(int from_dir, const char* from, int to_dir, const char* to) {
    return ::renameat(from_dir, from, to_dir, to);
}
int SystemCalls::unlinkat(int dir, const char* path, int flags) { return ::unlinkat(dir, path, flags); }

SystemCalls& SystemCalls::real() {
    static SystemCalls calls;
    return calls;
}

// --- names ------------------------------------------------------------------------------------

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

// --- the folder -------------------------------------------------------------------------------

// Where a file is written: a folder (the data folder, or a link target's) and a name in it.
struct Files::Place {
    int dir = -1;
    bool owned = false;
    std::string name;
};

Files::Files(fs::path data_dir, fs::path support_dir, SystemCalls& calls)
    : m_data(std::move(data_dir)), m_support(std::move(support_dir)), m_calls(&calls) {
    m_dir = m_calls->openat(AT_FDCWD, m_data.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (m_dir < 0) m_dir_error = last_error();
}

Files::~Files() {
    if (m_dir >= 0) m_calls->close(m_dir);
}

Files::Files(Files&& other) noexcept
    : m_data(std::move(other.m_data)),
      m_support(std::move(other.m_support)),
      m_calls(other.m_calls),
      m_dir(other.m_dir),
      m_dir_error(other.m_dir_error),
      m_defer_folder_sync(other.m_defer_folder_sync) {
    other.m_dir = -1;
}

bool Files::is_support_file(const std::string& name) {
    std::string upper = name;
    for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper == "CONFIG.MRT" || upper == "INTRO.MRT" ||
           (upper.size() > 4 && upper.substr(upper.size() - 4) == ".HLP");
}

// A name is taken when anything but a folder stands there, even a broken link
// or an entry that cannot be looked at: reading it then fails, and nothing
// replaces it unread.
std::optional<std::string> Files::find_in_data(const std::string& name) const {
    if (m_dir < 0) return std::nullopt;
    struct stat st {};
    if (m_calls->fstatat(m_dir, name.c_str(), &st, 0) == 0) {
        if (!S_ISDIR(st.st_mode)) return name;
    } else if (errno != ENOENT || m_calls->fstatat(m_dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        return name;
    }
    const int fd = m_calls->openat(m_dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (fd < 0) return std::nullopt;
    DIR* listing = ::fdopendir(fd);
    if (!listing) {
        m_calls->close(fd);
        return std::nullopt;
    }
    std::optional<std::string> found;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string entry_name = entry->d_name;
        if (!same_ignoring_case(entry_name, name)) continue;
        if (m_calls->fstatat(m_dir, entry->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode)) continue;
        found = entry_name;
        break;
    }
    ::closedir(listing);
    return found;
}

// --- reading ----------------------------------------------------------------------------------

ReadResult Files::read(const std::string& name, std::size_t max_bytes) const {
    // A folder that does not exist holds no files; one that cannot be opened may.
    if (m_dir < 0 && m_dir_error == ENOENT) return {};
    if (m_dir < 0) return {ReadResult::Status::kUnreadable, {}, 0, system_failure(m_dir_error)};
    if (std::optional<std::string> found = find_in_data(name)) return read_at(m_dir, *found, max_bytes);
    if (!is_support_file(name) || m_support.empty()) return {};
    const fs::path support = m_support / name;
    ReadResult result = read_at(AT_FDCWD, support.string(), max_bytes);
    // A support file that cannot be read is as good as none: the program has its defaults.
    if (result.status == ReadResult::Status::kUnreadable) return {};
    return result;
}

ReadResult Files::read_at(int dir, const std::string& name, std::size_t max_bytes) const {
    ReadResult result;
    result.status = ReadResult::Status::kUnreadable;
    // Non-blocking, so a named pipe in a data file's place cannot stop the program.
    const int fd = m_calls->openat(dir, name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC, 0);
    if (fd < 0) {
        result.failure = system_failure(last_error());
        return result;
    }
    int error = 0;
    struct stat st {};
    if (m_calls->fstat(fd, &st) != 0) {
        error = last_error();
    } else if (!S_ISREG(st.st_mode)) {
        error = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    } else {
        // One byte past the limit tells a file that is longer than the buffer.
        result.bytes.resize(max_bytes + 1);
        std::size_t done = 0;
        while (done < result.bytes.size()) {
            const ssize_t n = m_calls->read(fd, result.bytes.data() + done, result.bytes.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                error = last_error();
                break;
            }
            if (n == 0) break;
            done += static_cast<std::size_t>(n);
        }
        if (error == 0) {
            result.status = ReadResult::Status::kRead;
            result.file_size = std::max<std::uint64_t>(static_cast<std::uint64_t>(st.st_size), done);
            result.bytes.resize(std::min(done, max_bytes));
        } else {
            result.bytes.clear();
        }
    }
    if (error != 0) result.failure = system_failure(error);
    m_calls->close(fd);
    return result;
}

// --- writing ----------------------------------------------------------------------------------

void Files::close_place(Place& place) const {
    if (place.owned) m_calls->close(place.dir);
    place.owned = false;
}

// Follows a data file that is a symbolic link to the file it names, so the
// save replaces the target and the link stays.
int Files::resolve_link(Place& place) const {
    for (int hops = 0; hops < kLinkLimit; ++hops) {
        struct stat st {};
        if (m_calls->fstatat(place.dir, place.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            return errno == ENOENT ? 0 : last_error();
        if (!S_ISLNK(st.st_mode)) return 0;
        std::string target(4096, '\0');
        const ssize_t n = m_calls->readlinkat(place.dir, place.name.c_str(), target.data(), target.size());
        if (n < 0) return last_error();
        target.resize(static_cast<std::size_t>(n));
        const std::size_t slash = target.rfind('/');
        if (slash == std::string::npos) {
            place.name = target;
            continue;
        }
        const std::string folder = slash == 0 ? "/" : target.substr(0, slash);
        const int dir = m_calls->openat(place.dir, folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
        if (dir < 0) return last_error();
        close_place(place);
        place = Place{dir, true, target.substr(slash + 1)};
        if (place.name.empty()) return EISDIR;
    }
    return ELOOP;
}

// The folder and name a save or removal works on: the data folder, or for a
// name with a slash the folder it names inside it, opened without following
// a link.
int Files::open_place(Place& place, const std::string& name, bool any_case) const {
    const std::size_t slash = name.rfind('/');
    if (slash == std::string::npos) {
        place = Place{m_dir, false, any_case ? find_in_data(name).value_or(name) : name};
        return 0;
    }
    const int dir =
        m_calls->openat(m_dir, name.substr(0, slash).c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC, 0);
    if (dir < 0) return last_error();
    place = Place{dir, true, name.substr(slash + 1)};
    return place.name.empty() ? EISDIR : 0;
}

std::optional<Failure> Files::write(const std::string& name, std::span<const std::uint8_t> bytes, Target target) {
    if (m_dir < 0) return save_failure(m_dir_error);
    Place place;
    // A data file is found without regard to case; a file of a shared folder has its exact name.
    int error = open_place(place, name, target == Target::kFollowLinks);
    if (error == 0 && target == Target::kFollowLinks) error = resolve_link(place);
    struct stat old {};
    bool replacing = false;
    if (error == 0) {
        if (m_calls->fstatat(place.dir, place.name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0) {
            replacing = true;
            if (target == Target::kNewFile)
                error = EEXIST;
            else if (!S_ISREG(old.st_mode))
                error = S_ISDIR(old.st_mode) ? EISDIR : EINVAL;
        } else if (errno != ENOENT) {
            error = last_error();
        }
    }
    std::string temp;
    if (error == 0) {
        const int fd = create_temporary(place, temp, replacing ? &old : nullptr);
        error = fd < 0 ? -fd : 0;
        if (fd >= 0) {
            error = write_all(*m_calls, fd, bytes);
            if (error == 0 && m_calls->fsync(fd) != 0) error = last_error();
            if (m_calls->close(fd) != 0 && error == 0) error = last_error();
            if (error == 0 && m_calls->renameat(place.dir, temp.c_str(), place.dir, place.name.c_str()) != 0)
                error = last_error();
            if (error != 0) m_calls->unlinkat(place.dir, temp.c_str(), 0);
        }
    }
    // The rename is done; a folder that cannot be synced does not undo it.
    if (error == 0 && !(m_defer_folder_sync && place.dir == m_dir)) m_calls->fsync(place.dir);
    close_place(place);
    return save_failure_of(error);
}

void Files::sync_folder() {
    if (m_dir >= 0) m_calls->fsync(m_dir);
}

std::optional<Failure> Files::remove(const std::string& name) {
    if (m_dir < 0) return save_failure(m_dir_error);
    Place place;
    int error = open_place(place, name, false);
    struct stat st {};
    if (error == 0 && m_calls->fstatat(place.dir, place.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        error = last_error();
    if (error == 0 && S_ISDIR(st.st_mode)) error = EISDIR;
    if (error == 0 && m_calls->unlinkat(place.dir, place.name.c_str(), 0) != 0) error = last_error();
    if (error == 0 && !(m_defer_folder_sync && place.dir == m_dir)) m_calls->fsync(place.dir);
    close_place(place);
    return save_failure_of(error);
}

// Opens a new temporary file beside the place, refusing anything that already
// stands under its name; it takes the old file's owner, group and mode. Returns
// the descriptor, or the error number negated.
int Files::create_temporary(const Place& place, std::string& temp, const struct stat* old) {
    int fd = -1;
    for (int n = 0; n < kNameTries && fd < 0; ++n) {
        temp = numbered(place.name, ".new", n);
        fd = m_calls->openat(place.dir, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) return -last_error();
    }
    if (fd < 0) return -EEXIST;
    if (!old) return fd;
    // The owner where the user may give it; a group of the user's own otherwise stays.
    if ((old->st_uid != ::geteuid() || old->st_gid != ::getegid()) &&
        m_calls->fchown(fd, old->st_uid, old->st_gid) != 0)
        m_calls->fchown(fd, static_cast<uid_t>(-1), old->st_gid);
    if (m_calls->fchmod(fd, old->st_mode & 07777) != 0) {
        const int error = last_error();
        m_calls->close(fd);
        m_calls->unlinkat(place.dir, temp.c_str(), 0);
        return -error;
    }
    return fd;
}

// Reading the file fails with the words of a read, making the copy with those of a save.
std::optional<Failure> Files::copy_aside(const std::string& name) {
    if (m_dir < 0) return save_failure(m_dir_error);
    const std::string source = find_in_data(name).value_or(name);
    const int in = m_calls->openat(m_dir, source.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC, 0);
    if (in < 0) return system_failure(last_error());
    struct stat st {};
    int error = m_calls->fstat(in, &st) != 0 ? last_error() : 0;
    bool reading = error != 0;
    int out = -1;
    std::string copy;
    for (int n = 0; error == 0 && n < kNameTries && out < 0; ++n) {
        copy = numbered(source, "~", n);
        out = m_calls->openat(m_dir, copy.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                              st.st_mode & 0777);
        if (out < 0 && errno != EEXIST) error = last_error();
    }
    if (error == 0 && out < 0) error = EEXIST;
    std::vector<std::uint8_t> chunk(65536);
    while (error == 0) {
        const ssize_t n = m_calls->read(in, chunk.data(), chunk.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) error = last_error(), reading = true;
        if (n <= 0) break;
        error = write_all(*m_calls, out, std::span(chunk).first(static_cast<std::size_t>(n)));
    }
    if (error == 0 && m_calls->fsync(out) != 0) error = last_error();
    if (out >= 0 && m_calls->close(out) != 0 && error == 0) error = last_error();
    if (error != 0 && out >= 0) m_calls->unlinkat(m_dir, copy.c_str(), 0);
    m_calls->close(in);
    if (error == 0) m_calls->fsync(m_dir);
    return reading ? failure_of(error) : save_failure_of(error);
}

std::optional<Failure> Files::check_writable() {
    if (m_dir < 0) return save_failure(m_dir_error);
    const std::string probe = ".kelm-probe-" + std::to_string(::getpid());
    const std::string moved = probe + "-renamed";
    const int fd = m_calls->openat(m_dir, probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return save_failure(last_error());
    m_calls->close(fd);
    int error = m_calls->renameat(m_dir, probe.c_str(), m_dir, moved.c_str()) != 0 ? last_error() : 0;
    const std::string& left = error == 0 ? moved : probe;
    if (m_calls->unlinkat(m_dir, left.c_str(), 0) != 0 && error == 0) error = last_error();
    return save_failure_of(error);
}

}  // namespace kelm::platform
