// SPDX-License-Identifier: MIT
// Whole files by name in the data folder: case-insensitive lookup, the support
// folder for the files that are only read, bounded reads and atomic saves.
// The data folder is opened once, so a folder renamed while the program runs
// is still the one read and written.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/failure.h"

namespace kelm::platform {

// The system calls Files makes. Tests replace them to make any one of them fail.
class SystemCalls {
public:
    virtual ~SystemCalls() = default;
    virtual int openat(int dir, const char* path, int flags, mode_t mode);
    virtual ssize_t read(int fd, void* buffer, std::size_t size);
    virtual ssize_t write(int fd, const void* bytes, std::size_t size);
    virtual int fstat(int fd, struct stat* st);
    virtual int fstatat(int dir, const char* path, struct stat* st, int flags);
    virtual ssize_t readlinkat(int dir, const char* path, char* buffer, std::size_t size);
    virtual int fchmod(int fd, mode_t mode);
    virtual int fchown(int fd, uid_t owner, gid_t group);
    virtual int fsync(int fd);
    virtual int close(int fd);
    virtual int renameat(int from_dir, const char* from, int to_dir, const char* to);
    virtual int unlinkat(int dir, const char* path, int flags);

    // The machine's own calls.
    static SystemCalls& real();
};

// What a read found: no file, the file (cut at the limit when longer), or a
// file that exists but could not be read, with why not.
struct ReadResult {
    enum class Status { kMissing, kRead, kUnreadable };
    Status status = Status::kMissing;
    std::vector<std::uint8_t> bytes;
    std::uint64_t file_size = 0;
    Failure failure;  // for kUnreadable
};

class Files {
public:
    Files(std::filesystem::path data_dir, std::filesystem::path support_dir, SystemCalls& calls = SystemCalls::real());
    ~Files();
    Files(Files&& other) noexcept;
    Files& operator=(Files&&) = delete;
    Files(const Files&) = delete;
    Files& operator=(const Files&) = delete;

    // Reads at most max_bytes of the named file; file_size tells how long it is.
    ReadResult read(const std::string& name, std::size_t max_bytes) const;

    // How a save treats what stands under the name: a data file that is a
    // symbolic link is written through it; a file of a folder Kelm shares with
    // other programs (a vdir) is replaced only when it is a plain file, and a
    // new one is never put over anything.
    enum class Target { kFollowLinks, kPlainFile, kNewFile };

    // Replaces the named file with bytes through a synced temporary file that
    // keeps the old file's mode and owner. On a failure (the error number of
    // the step that failed: EINVAL for a link or another kind of file where a
    // plain file is asked for, EEXIST where a new one is) the old file is
    // untouched and no temporary file is left. A name with a slash is a file
    // in a folder of the data folder (".kelm/journal"), reached without
    // following a link.
    std::optional<Failure> write(const std::string& name, std::span<const std::uint8_t> bytes,
                                 Target target = Target::kFollowLinks);

    // Removes the named plain file (a link itself, never its target).
    std::optional<Failure> remove(const std::string& name);

    // Many files saved at once (a vdir): each is synced, and the folder's
    // names once, by sync_folder, instead of after each save.
    void defer_folder_sync() { m_defer_folder_sync = true; }
    void sync_folder();

    // Copies the named data file to NAME~ (or NAME~1, NAME~2, ... when taken),
    // never replacing a file.
    std::optional<Failure> copy_aside(const std::string& name);

    // Creates, renames and removes a file in the data folder: nothing when
    // saves can work there.
    std::optional<Failure> check_writable();

    const std::filesystem::path& data_dir() const { return m_data; }

    // CONFIG.MRT, INTRO.MRT and the help files: only read, and found in the
    // support folder when the data folder has none.
    static bool is_support_file(const std::string& name);

    // The data folder's name for a file, found without regard to case.
    std::optional<std::string> find_in_data(const std::string& name) const;

private:
    struct Place;
    int open_place(Place& place, const std::string& name, bool any_case) const;
    ReadResult read_at(int dir, const std::string& name, std::size_t max_bytes) const;
    // These return the error number of the call that failed, or 0.
    int resolve_link(Place& place) const;
    int create_temporary(const Place& place, std::string& temp, const struct stat* old);
    void close_place(Place& place) const;

    std::filesystem::path m_data;
    std::filesystem::path m_support;
    SystemCalls* m_calls;
    int m_dir = -1;
    int m_dir_error = 0;
    bool m_defer_folder_sync = false;
};

// Maps an 11-character name field ("CALC    MRT") to a file name ("CALC.MRT").
std::string file_name_of(std::string_view field);

}  // namespace kelm::platform
