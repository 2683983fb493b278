// SPDX-License-Identifier: MIT
#include "support/faulty_calls.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>

namespace kelm::test {

namespace {

// Stands between the program and the system calls so that a test can make chosen calls fail. Each
// override first asks fault(); a non-zero answer goes into errno and the call returns -1 without
// reaching the machine, except that close() still closes. Calls given a descriptor carry no path,
// so openat() notes the file name of what it opened and close() drops it. One mutex guards the
// rules, the count and those names, and is released before the real call is made.
std::string base_name(const char* path) {
    const std::string p = path ? path : "";
    const std::size_t slash = p.rfind('/');
    return slash == std::string::npos ? p : p.substr(slash + 1);
}

}  // namespace

void FaultyCalls::fail_nth(int n, int error) {
    std::lock_guard lock(m_mutex);
    m_countdown = n;
    m_nth_error = error;
    m_fired = false;
}

void FaultyCalls::fail_from(int n, int error) {
    // fail_nth() takes the same mutex, which is not recursive, so it has to return before the lock
    // below is taken. It also resets m_fired, which holds the lasting failures back until the n-th
    // call.
    fail_nth(n, error);
    std::lock_guard lock(m_mutex);
    m_persistent = true;
}

void FaultyCalls::fail_on(const std::string& name, Call call, int error) {
    std::lock_guard lock(m_mutex);
    m_rules.push_back({name, call, error});
}

// Leaves m_fired alone, so fired() still answers for the last count, and keeps the descriptor
// names, so files open now still match rules added later.
void FaultyCalls::clear() {
    std::lock_guard lock(m_mutex);
    m_rules.clear();
    m_persistent = false;
    m_countdown = 0;
}

bool FaultyCalls::fired() {
    std::lock_guard lock(m_mutex);
    return m_fired;
}

int FaultyCalls::fault(Call call, const char* name, int fd) {
    std::lock_guard lock(m_mutex);
    // A disk that stays full: whatever creates or writes fails, the rest works.
    if (m_persistent && m_fired && (call == Call::kCreate || call == Call::kWrite || call == Call::kRename))
        return m_nth_error;
    // Every kind of call counts, closes and stats included. After fail_nth(3, e) the count goes 3,
    // 2, 1 over two calls and the third brings it to 0 and fails; at 0 it is off.
    if (m_countdown > 0 && --m_countdown == 0) {
        m_fired = true;
        return m_nth_error;
    }
    std::string file = base_name(name);
    if (!name) {
        const auto open = std::find_if(m_open.begin(), m_open.end(), [fd](const auto& o) { return o.first == fd; });
        if (open != m_open.end()) file = open->second;
    }
    for (const Rule& rule : m_rules) {
        // A kOpen rule also catches opens that create, but a kCreate rule leaves plain opens
        // alone. Calls passed in as kAny, such as fstat, match kAny rules only. The first matching
        // rule added gives the error.
        const bool kind = rule.call == Call::kAny || rule.call == call || (rule.call == Call::kOpen && call == Call::kCreate);
        if (kind && rule.name == file) return rule.error;
    }
    return 0;
}

int FaultyCalls::openat(int dir, const char* path, int flags, mode_t mode) {
    if (const int e = fault((flags & O_CREAT) ? Call::kCreate : Call::kOpen, path)) return errno = e, -1;
    const int fd = real().openat(dir, path, flags, mode);
    if (fd >= 0) {
        std::lock_guard lock(m_mutex);
        m_open.emplace_back(fd, base_name(path));
    }
    return fd;
}

ssize_t FaultyCalls::read(int fd, void* buffer, std::size_t size) {
    if (const int e = fault(Call::kRead, nullptr, fd)) return errno = e, -1;
    return real().read(fd, buffer, size);
}

ssize_t FaultyCalls::write(int fd, const void* bytes, std::size_t size) {
    if (const int e = fault(Call::kWrite, nullptr, fd)) return errno = e, -1;
    return real().write(fd, bytes, size);
}

int FaultyCalls::fstat(int fd, struct stat* st) {
    if (const int e = fault(Call::kAny, nullptr, fd)) return errno = e, -1;
    return real().fstat(fd, st);
}

int FaultyCalls::fstatat(int dir, const char* path, struct stat* st, int flags) {
    if (const int e = fault(Call::kAny, path)) return errno = e, -1;
    return real().fstatat(dir, path, st, flags);
}

ssize_t FaultyCalls::readlinkat(int dir, const char* path, char* buffer, std::size_t size) {
    if (const int e = fault(Call::kAny, path)) return errno = e, -1;
    return real().readlinkat(dir, path, buffer, size);
}

int FaultyCalls::fchmod(int fd, mode_t mode) {
    if (const int e = fault(Call::kAny, nullptr, fd)) return errno = e, -1;
    return real().fchmod(fd, mode);
}

int FaultyCalls::fchown(int fd, uid_t owner, gid_t group) {
    if (const int e = fault(Call::kAny, nullptr, fd)) return errno = e, -1;
    return real().fchown(fd, owner, group);
}

int FaultyCalls::fsync(int fd) {
    if (const int e = fault(Call::kAny, nullptr, fd)) return errno = e, -1;
    return m_skip_syncs ? 0 : real().fsync(fd);
}

int FaultyCalls::close(int fd) {
    const int e = fault(Call::kAny, nullptr, fd);
    {
        std::lock_guard lock(m_mutex);
        // The name goes after fault() has looked it up, but before the real close: once the number
        // is free, another thread's open could reuse it and lose its new entry here.
        std::erase_if(m_open, [fd](const auto& o) { return o.first == fd; });
    }
    // The descriptor is gone whatever the answer, as with the real call.
    const int result = real().close(fd);
    if (e) return errno = e, -1;
    return result;
}

int FaultyCalls::renameat(int from_dir, const char* from, int to_dir, const char* to) {
    if (const int e = fault(Call::kRename, to)) return errno = e, -1;
    return real().renameat(from_dir, from, to_dir, to);
}

int FaultyCalls::unlinkat(int dir, const char* path, int flags) {
    if (const int e = fault(Call::kAny, path)) return errno = e, -1;
    return real().unlinkat(dir, path, flags);
}

}  // namespace kelm::test
