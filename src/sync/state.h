// SPDX-License-Identifier: MIT
// The sync state of a data folder, `.kelm/sync.sqlite` (SQLite): one row per
// item and card Kelm has synced, with its UID, its file in the vdir, what
// Kelm stores of it (and its hash), its last synced text (the shadow) and the
// file's tag as last seen; the files of the vdir left alone, each named once;
// the vdir it was synced with; and how much of the change journal has been
// folded in. Written in one
// transaction a run; a run that changes nothing does not write it.
#pragma once

#include <sqlite3.h>

#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "sync/plan.h"

namespace kelm::sync {

// What the state says of one item (the shadow is read when it is needed).
struct Row {
    std::string collection;
    std::string uid;
    std::string file;
    Content content;
    std::string tag;
};

// The state cannot be read or written; the message says why.
class StateFailed : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The changes a run makes to the state, written together.
struct StateChanges {
    std::vector<std::pair<Row, std::string>> rows;          // written (with the shadow)
    std::vector<std::pair<std::string, std::string>> gone;  // collection and UID of rows removed
    std::vector<Row> retagged;  // rows whose file's name or tag alone changed (collection, UID, file, tag)
    std::map<std::string, std::map<std::string, std::string>> left_alone;  // collection → file → tag, replacing the old
    std::optional<std::string> journal_folded;
    std::optional<std::string> vdir;  // the vdir synced with from now on
    bool empty() const {
        return rows.empty() && gone.empty() && retagged.empty() && left_alone.empty() && !journal_folded && !vdir;
    }
};

class State {
public:
    // The folder's state as it stands; an empty one when it has none yet
    // (nothing is created until a run writes).
    explicit State(const std::filesystem::path& data);
    ~State();
    State(const State&) = delete;
    State& operator=(const State&) = delete;

    bool exists() const { return m_db != nullptr; }
    std::vector<Row> rows(const std::string& collection) const;
    std::string shadow(const std::string& collection, const std::string& uid) const;
    std::map<std::string, std::string> left_alone(const std::string& collection) const;
    std::string journal_folded() const;
    // The vdir the state was synced with, as vdir_identity() gives it;
    // nothing for a state written before it was recorded.
    std::optional<std::string> vdir() const;
    bool holds_items() const;

    // Writes the changes in one transaction, creating the state when it has none.
    void write(const StateChanges& changes);

    // A hash of content, as the state keeps it beside the content.
    static std::string hash_of(std::string_view content);
    // What the state records of a vdir: its absolute path, links resolved,
    // so that one folder named two ways is one vdir.
    static std::string vdir_identity(const std::filesystem::path& vdir);

private:
    void open(bool create);
    void execute(const char* sql) const;

    std::filesystem::path m_path;
    sqlite3* m_db = nullptr;
};

}  // namespace kelm::sync
