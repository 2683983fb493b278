// SPDX-License-Identifier: MIT
// Whole-file load and save of the data files through 11-character name fields
// ("CALC    MRT"). A file that exists but cannot be read throws LoadFailed and
// is never written over; a file longer than its buffer is recorded as cut and
// copied aside before the first save over it; a failed save throws SaveFailed.
// The caller decides what the user is told.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/failure.h"
#include "storage/journal.h"

namespace kelm::platform {
class Files;
}

namespace kelm::storage {

// A file that exists but could not be read; nothing has been loaded from it.
class LoadFailed : public std::runtime_error {
public:
    LoadFailed(const std::string& file, const std::string& reason)
        : std::runtime_error("cannot read " + file + " (" + reason + ")"), m_file(file), m_reason(reason) {}
    const std::string& file() const { return m_file; }
    const std::string& reason() const { return m_reason; }

private:
    std::string m_file;
    std::string m_reason;
};

// A save that could not be completed; the old file is left as it was.
class SaveFailed : public std::runtime_error {
public:
    SaveFailed(const std::string& file, platform::Failure failure);
    const std::string& file() const { return m_file; }
    // The error number of the step that failed, and its short words.
    int error() const { return m_failure.error; }
    const std::string& reason() const { return m_failure.reason; }

private:
    std::string m_file;
    platform::Failure m_failure;
};

// A file that held more than its buffer: its name, its size and what was read.
struct CutFile {
    std::string name;
    std::uint64_t size = 0;
    std::size_t kept = 0;
};

class Storage {
public:
    explicit Storage(platform::Files& files) : m_files(files) {}

    // Reads the file into the buffer, cut at the buffer's size; false, with the
    // buffer untouched, when there is no such file. Throws LoadFailed, with the
    // buffer untouched, when the file exists but cannot be read.
    bool load_file(std::string_view name_field, std::span<std::uint8_t> buffer);

    // Replaces the file with the bytes; throws SaveFailed when that fails. A
    // file that was cut is first copied aside; one that could not be read is
    // left alone.
    void save_file(std::string_view name_field, std::span<const std::uint8_t> bytes);

    // The files found cut since the last call, for the user to be told.
    std::vector<CutFile> take_new_cuts();

    // Records an edit for the change journal; the entries are written just
    // before the next data file is saved (storage/journal.h), and the journal
    // is put back, the entries kept, when that file cannot be saved. Entries
    // that cannot be written wait for the next save, which is made all the
    // same: the organiser never keeps a data file from its disk for them.
    void note_change(Change change) { m_changes.push_back(std::move(change)); }
    // The commands' saves, all or nothing: a file is not saved when its
    // entries cannot be written (SaveFailed names the journal).
    void require_journal() { m_journal_required = true; }
    // Writes the entries noted so far; throws SaveFailed, keeping them, when
    // the journal cannot be written.
    void flush_journal();

private:
    // Writes the entries noted so far before a data file; the journal as it
    // was when they were written, to be put back if the file fails.
    std::optional<JournalUpdate> write_entries();

    platform::Files& m_files;
    std::vector<CutFile> m_new_cuts;
    std::set<std::string> m_to_copy_aside;
    std::set<std::string> m_unreadable;
    std::vector<Change> m_changes;
    bool m_journal_required = false;
};

}  // namespace kelm::storage
