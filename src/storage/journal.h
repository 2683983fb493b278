// SPDX-License-Identifier: MIT
// The change journal of a synced data folder, `.kelm/journal`: every writer of
// the data files records what it changed, old content to new content (or to
// nothing), so that the sync can follow an edited item and keep its UID. One
// line an entry; written with the atomic save, and only in a folder that has
// a sync state, so that a folder never synced keeps no journal.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/failure.h"

namespace kelm::platform {
class Files;
}

namespace kelm::storage {

// The folder of Kelm's own records beside the data files, and its files.
inline constexpr std::string_view kSideFolder = ".kelm";
inline constexpr std::string_view kJournalName = ".kelm/journal";
inline constexpr std::string_view kSyncStateName = ".kelm/sync.sqlite";
// A journal that has grown past this (a folder synced once, long ago) takes no
// more entries: a change it misses is seen by content, as a delete and an add.
inline constexpr std::size_t kJournalLimit = 4u << 20;

// What changed: a month record, a perpetual record (their 42 bytes) or a card
// (its text); nothing before for an addition, nothing after for a deletion.
struct Change {
    enum class Kind : char { kMonthRecord = 'M', kPerpetual = 'P', kCard = 'C' };
    Kind kind = Kind::kMonthRecord;
    std::optional<std::string> before;
    std::optional<std::string> after;
    bool operator==(const Change&) const = default;
};

// "M <hex>|- <hex>|-" and a line feed.
std::string journal_line(const Change& change);
// The entries of a journal text; a line that is not one (a damaged file) is skipped.
std::vector<Change> parse_journal(std::string_view text);

// The journal as it is and with the entries appended, for a writer that saves
// it together with its data files and puts `before` back (or removes the
// journal it made) when one of them fails.
struct JournalUpdate {
    std::optional<std::string> before;  // nothing: there was no journal
    std::string after;
};
// Nothing when the folder keeps no journal: no entries, no sync state, or a
// journal grown past its limit. Fails when the journal cannot be read.
platform::Expected<std::optional<JournalUpdate>> journal_update(const platform::Files& files,
                                                                const std::vector<Change>& changes);

// The journal replaced by the text, a plain file in Kelm's own folder, never
// through a link.
std::optional<platform::Failure> write_journal(platform::Files& files, std::string_view text);

// Appends the entries to the folder's journal when the folder has a sync
// state; on a failed read or save the journal is as it was.
std::optional<platform::Failure> append_to_journal(platform::Files& files, const std::vector<Change>& changes);

}  // namespace kelm::storage
