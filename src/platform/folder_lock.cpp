#include "platform/folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/files.h"

namespace kelm::platform {

FolderLock::~FolderLock() {
    if (m_fd >= 0) ::close(m_fd);
}

FolderLock::FolderLock(FolderLock&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_why(std::move(other.m_why)) {}

FolderLock& FolderLock::operator=(FolderLock&& other) noexcept {
    if (this != &other) {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
        m_why = std::move(other.m_why);
    }
    return *this;
}

FolderLock FolderLock::take(const std::filesystem::path& dir) {
    FolderLock lock;
    const std::string path = (dir / ".kelm.lock").string();
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd < 0) {
        lock.m_why = ".kelm.lock cannot be opened: " + failure_reason(errno);
        return lock;
    }
    struct stat st {};
    const bool plain = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (!plain || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        lock.m_why = plain ? "another Kelm is already running in this folder" : ".kelm.lock is not a plain file";
        return lock;
    }
    lock.m_fd = fd;
    return lock;
}

void FolderLock::keep_until_exit() { m_fd = -1; }

}  // namespace kelm::platform
