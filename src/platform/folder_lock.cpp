// SPDX-License-Identifier: MIT
#include "platform/folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace kelm::platform {

// The lock is an flock on an open descriptor, so an object holds it while m_fd is 0 or more, and
// closing lets it go. take opens and checks the file before locking it. Moves leave -1 behind, so
// two objects never close one descriptor.
FolderLock::~FolderLock() {
    if (m_fd >= 0) ::close(m_fd);
}

FolderLock::FolderLock(FolderLock&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}

FolderLock& FolderLock::operator=(FolderLock&& other) noexcept {
    if (this != &other) {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

Expected<FolderLock> FolderLock::take(const std::filesystem::path& dir) {
    const std::string path = (dir / ".kelm.lock").string();
    // Without O_CLOEXEC a command started by the program would inherit the descriptor and could
    // keep the folder locked after exit.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd < 0) return Failure{errno, ".kelm.lock cannot be opened: " + failure_reason(errno)};
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return Failure{0, ".kelm.lock is not a plain file"};
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Saved first, as close may change errno.
        const int error = errno;
        ::close(fd);
        return Failure{error, "another Kelm is already running in this folder"};
    }
    FolderLock lock;
    lock.m_fd = fd;
    return lock;
}

// Forgets the descriptor without closing it, so held() turns false while the lock stays.
void FolderLock::keep_until_exit() { m_fd = -1; }

}  // namespace kelm::platform
