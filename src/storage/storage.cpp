// SPDX-License-Identifier: MIT
#include "storage/storage.h"

#include <algorithm>
#include <utility>

#include "platform/files.h"

namespace kelm::storage {

SaveFailed::SaveFailed(const std::string& file, platform::Failure failure)
    : std::runtime_error("cannot write " + file + " (" + failure.reason + ")"),
      m_file(file),
      m_failure(std::move(failure)) {}

bool Storage::load_file(std::string_view name_field, std::span<std::uint8_t> buffer) {
    const std::string name = platform::file_name_of(name_field);
    platform::ReadResult found = m_files.read(name, buffer.size());
    using Status = platform::ReadResult::Status;
    if (found.status == Status::kMissing) return false;
    if (found.status == Status::kUnreadable) {
        m_unreadable.insert(name);
        throw LoadFailed(name, found.failure.reason);
    }
    std::copy(found.bytes.begin(), found.bytes.end(), buffer.begin());
    if (found.file_size > found.bytes.size() && !platform::Files::is_support_file(name)) {
        m_new_cuts.push_back({name, found.file_size, found.bytes.size()});
        m_to_copy_aside.insert(name);
    }
    return true;
}

void Storage::save_file(std::string_view name_field, std::span<const std::uint8_t> bytes) {
    const std::string name = platform::file_name_of(name_field);
    // Nothing was loaded from it, and what was loaded before it has been saved.
    if (m_unreadable.contains(name)) return;
    // The journal goes first: an entry whose file was not saved is found
    // out of date and passed over, a change saved without one is only seen
    // as a delete and an add.
    const std::optional<JournalUpdate> journal = write_entries();
    try {
        if (m_to_copy_aside.contains(name)) {
            if (auto failure = m_files.copy_aside(name)) throw SaveFailed(name, std::move(*failure));
            m_to_copy_aside.erase(name);
        }
        if (auto failure = m_files.write(name, bytes)) throw SaveFailed(name, std::move(*failure));
    } catch (const SaveFailed&) {
        // The file is as it was, and so is the journal; the entries wait for the next save.
        if (journal && journal->before)
            write_journal(m_files, *journal->before);
        else if (journal)
            m_files.remove(std::string(kJournalName));
        throw;
    }
    if (journal) m_changes.clear();
}

std::optional<JournalUpdate> Storage::write_entries() {
    if (m_changes.empty()) return std::nullopt;
    platform::Expected<std::optional<JournalUpdate>> update = journal_update(m_files, m_changes);
    std::optional<platform::Failure> failure;
    if (!update)
        failure = update.failure();
    else if (*update)
        failure = write_journal(m_files, (*update)->after);
    else
        m_changes.clear();  // a folder that keeps no journal
    if (failure && m_journal_required) throw SaveFailed(std::string(kJournalName), std::move(*failure));
    if (failure) return std::nullopt;
    return *update;
}

void Storage::flush_journal() {
    if (m_changes.empty()) return;
    if (auto failure = append_to_journal(m_files, m_changes))
        throw SaveFailed(std::string(kJournalName), std::move(*failure));
    m_changes.clear();
}

std::vector<CutFile> Storage::take_new_cuts() { return std::exchange(m_new_cuts, {}); }

}  // namespace kelm::storage
