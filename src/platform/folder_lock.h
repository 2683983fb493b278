// SPDX-License-Identifier: MIT
// One writer per data folder: an exclusive lock on `.kelm.lock` in it, held
// until the lock is released or the process ends (an ending process always
// releases it, however it ends).
#pragma once

#include <filesystem>

#include "platform/failure.h"

namespace kelm::platform {

class FolderLock {
public:
    FolderLock() = default;
    ~FolderLock();
    FolderLock(FolderLock&& other) noexcept;
    FolderLock& operator=(FolderLock&& other) noexcept;
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // Takes the folder's lock. A lock file that cannot be opened or locked (a
    // folder or a link in its place, another user's file, an error) refuses,
    // as a lock held elsewhere does, and the failure says why.
    static Expected<FolderLock> take(const std::filesystem::path& dir);

    bool held() const { return m_fd >= 0; }

    // Keeps the lock for the rest of the process, whatever becomes of this object.
    void keep_until_exit();

private:
    int m_fd = -1;
};

}  // namespace kelm::platform
