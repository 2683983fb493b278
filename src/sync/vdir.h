// SPDX-License-Identifier: MIT
// One collection folder of the vdir (VDIR/calendar, VDIR/contacts): its item
// files with their tags (modification time, size, inode), read and written
// with the atomic save, never through a link, and removed only by name.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/files.h"

namespace kelm::sync {

struct VdirFile {
    std::string name;
    std::string tag;
    bool plain = true;  // a plain file; anything else (a link, a pipe) is left alone
};

class Collection {
public:
    Collection(const std::filesystem::path& folder, std::string_view extension, platform::SystemCalls& calls);

    const std::filesystem::path& folder() const { return m_folder; }
    bool exists() const;
    // Makes the folder.
    std::optional<platform::Failure> make();

    // The files that end in the collection's extension, by name.
    std::vector<VdirFile> files() const;
    // The text of a file; false when it cannot be read.
    bool read(const std::string& name, std::string& text) const;
    std::optional<platform::Failure> write(const std::string& name, std::string_view text,
                                           platform::Files::Target target);
    std::optional<platform::Failure> remove(const std::string& name);
    std::string tag_of(const std::string& name) const;
    // Makes the names written or removed so far durable: the run calls it
    // before it goes on to the data files.
    void sync_names();

private:
    platform::Files& store() const;

    std::filesystem::path m_folder;
    std::string m_extension;
    platform::SystemCalls* m_calls;
    mutable std::unique_ptr<platform::Files> m_files;
};

// The largest item file read.
inline constexpr std::size_t kLargestItem = 4u << 20;

}  // namespace kelm::sync
