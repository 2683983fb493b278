// SPDX-License-Identifier: MIT
// System calls that fail when a test says so: the n-th call from a point on,
// or every call of one kind on a file name. Everything else is the machine's.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "platform/files.h"

namespace kelm::test {

class FaultyCalls : public platform::SystemCalls {
public:
    enum class Call { kOpen, kCreate, kRead, kWrite, kRename, kAny };

    // Fails the n-th call made from now on (1 is the next) with the error.
    void fail_nth(int n, int error);
    // Fails the n-th call, and after it every open that creates, write and
    // rename, as a disk that stays full.
    void fail_from(int n, int error);
    // Fails every call of the kind whose file name is name (kOpen: any open,
    // kCreate: an open that creates, kRename: the target), until cleared.
    void fail_on(const std::string& name, Call call, int error);
    void clear();
    // fsync still counts and may fail, but reaches no disk: for tests that
    // make hundreds of runs and never look past a crash of the machine.
    void skip_syncs() { m_skip_syncs = true; }
    // Whether the n-th call was reached and failed.
    bool fired();

    int openat(int dir, const char* path, int flags, mode_t mode) override;
    ssize_t read(int fd, void* buffer, std::size_t size) override;
    ssize_t write(int fd, const void* bytes, std::size_t size) override;
    int fstat(int fd, struct stat* st) override;
    int fstatat(int dir, const char* path, struct stat* st, int flags) override;
    ssize_t readlinkat(int dir, const char* path, char* buffer, std::size_t size) override;
    int fchmod(int fd, mode_t mode) override;
    int fchown(int fd, uid_t owner, gid_t group) override;
    int fsync(int fd) override;
    int close(int fd) override;
    int renameat(int from_dir, const char* from, int to_dir, const char* to) override;
    int unlinkat(int dir, const char* path, int flags) override;

private:
    struct Rule {
        std::string name;
        Call call;
        int error;
    };
    // The error the call is to fail with, or 0; counts it towards the n-th.
    int fault(Call call, const char* name = nullptr, int fd = -1);

    std::mutex m_mutex;
    int m_countdown = 0;
    int m_nth_error = 0;
    bool m_fired = false;
    bool m_skip_syncs = false;
    bool m_persistent = false;
    std::vector<Rule> m_rules;
    std::vector<std::pair<int, std::string>> m_open;  // descriptors opened, and their names
};

}  // namespace kelm::test
