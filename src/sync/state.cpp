// SPDX-License-Identifier: MIT
#include "sync/state.h"

#include "platform/fingerprint.h"
#include "storage/journal.h"

namespace kelm::sync {

namespace {

// Keeps the memory of earlier syncs in an SQLite database and hands it back through short-lived
// prepared statements. The constructor opens the database only when something is at its path;
// until then the handle stays null and the readers return empty results. The one writer, write(),
// creates the database if need be and puts a run's changes into a single transaction, so a failure
// leaves the earlier state. SQLite errors met while opening, preparing, stepping or executing
// become StateFailed.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS items (collection TEXT NOT NULL, uid TEXT NOT NULL, file TEXT NOT NULL,"
    " hash TEXT NOT NULL, content BLOB NOT NULL, shadow BLOB NOT NULL, tag TEXT NOT NULL,"
    " PRIMARY KEY (collection, uid));"
    "CREATE TABLE IF NOT EXISTS left_alone (collection TEXT NOT NULL, file TEXT NOT NULL, tag TEXT NOT NULL,"
    " PRIMARY KEY (collection, file));"
    "CREATE TABLE IF NOT EXISTS meta (key TEXT PRIMARY KEY, value TEXT NOT NULL);";

// A prepared statement, finished when it goes.
class Statement {
public:
    // If preparing fails the destructor does not run, but SQLite has then set the statement to
    // null, so nothing is left to finalize.
    Statement(sqlite3* db, const char* sql) : m_db(db) {
        if (sqlite3_prepare_v2(db, sql, -1, &m_statement, nullptr) != SQLITE_OK)
            throw StateFailed(std::string("sync state: ") + sqlite3_errmsg(db));
    }
    ~Statement() { sqlite3_finalize(m_statement); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Positions count from 1, unlike column(), which counts from 0. Text is bound as a blob, and
    // SQLite never finds a blob equal to a text value, so a key written through here must also be
    // looked up through here. SQLITE_TRANSIENT makes SQLite copy the bytes, which lets a temporary
    // such as the result of hash_of() be passed.
    Statement& bind(int at, std::string_view text) {
        sqlite3_bind_blob(m_statement, at, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        return *this;
    }
    // True while there is a row to read.
    bool step() {
        const int result = sqlite3_step(m_statement);
        if (result == SQLITE_ROW) return true;
        if (result != SQLITE_DONE) throw StateFailed(std::string("sync state: ") + sqlite3_errmsg(m_db));
        return false;
    }
    // The reset makes the statement ready for the next row of a loop; without it new values could
    // not be bound.
    void run() {
        step();
        sqlite3_reset(m_statement);
        sqlite3_clear_bindings(m_statement);
    }
    std::string column(int at) const {
        // SQLite gives a null pointer for an empty blob as well as for NULL, and both become an
        // empty string. A number comes back as its text, which is how open() can compare a count
        // with "3".
        const void* bytes = sqlite3_column_blob(m_statement, at);
        const int size = sqlite3_column_bytes(m_statement, at);
        return bytes ? std::string(static_cast<const char*>(bytes), static_cast<std::size_t>(size)) : std::string();
    }

private:
    sqlite3* m_db;
    sqlite3_stmt* m_statement = nullptr;
};

}  // namespace

State::State(const std::filesystem::path& data) : m_path(data / std::string(storage::kSyncStateName)) {
    std::error_code ec;
    // The link itself is examined, not its target, so a dangling link counts as present and goes
    // to open(), where SQLITE_OPEN_NOFOLLOW refuses it, instead of passing for a folder without a
    // state.
    if (std::filesystem::symlink_status(m_path, ec).type() != std::filesystem::file_type::not_found) open(false);
}

State::~State() {
    if (m_db) sqlite3_close(m_db);
}

void State::open(bool create) {
    const int flags =
        (create ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_NOFOLLOW;
    if (sqlite3_open_v2(m_path.c_str(), &m_db, flags, nullptr) != SQLITE_OK) {
        // A failed open usually still yields a handle, which holds the message and must be closed.
        // The message is copied first, and the null handle afterwards keeps the destructor from
        // closing it twice.
        const std::string why = m_db ? sqlite3_errmsg(m_db) : "out of memory";
        if (m_db) sqlite3_close(m_db);
        m_db = nullptr;
        throw StateFailed("cannot open the sync state " + m_path.string() + ": " + why);
    }
    // Waits up to 5000 milliseconds for a lock held by another connection before giving up.
    sqlite3_busy_timeout(m_db, 5000);
    // Reading a state that has its tables writes nothing.
    Statement tables(m_db, "SELECT count(*) FROM sqlite_master WHERE name IN ('items', 'left_alone', 'meta')");
    tables.step();
    // A new database counts 0 and one lacking only left_alone counts 2; either way the schema adds
    // just the missing tables.
    if (tables.column(0) != "3") execute(kSchema);
}

void State::execute(const char* sql) const {
    char* message = nullptr;
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        const std::string why = message ? message : "unknown error";
        sqlite3_free(message);
        throw StateFailed("sync state " + m_path.string() + ": " + why);
    }
}

std::vector<Row> State::rows(const std::string& collection) const {
    std::vector<Row> out;
    if (!m_db) return out;
    Statement q(m_db, "SELECT uid, file, content, tag FROM items WHERE collection = ?1 ORDER BY file");
    q.bind(1, collection);
    while (q.step()) out.push_back({collection, q.column(0), q.column(1), q.column(2), q.column(3)});
    return out;
}

// An unknown UID gives an empty string, the same as a shadow stored empty.
std::string State::shadow(const std::string& collection, const std::string& uid) const {
    if (!m_db) return {};
    Statement q(m_db, "SELECT shadow FROM items WHERE collection = ?1 AND uid = ?2");
    q.bind(1, collection).bind(2, uid);
    return q.step() ? q.column(0) : std::string();
}

std::map<std::string, std::string> State::left_alone(const std::string& collection) const {
    std::map<std::string, std::string> out;
    if (!m_db) return out;
    Statement q(m_db, "SELECT file, tag FROM left_alone WHERE collection = ?1");
    q.bind(1, collection);
    while (q.step()) out[q.column(0)] = q.column(1);
    return out;
}

std::string State::journal_folded() const {
    if (!m_db) return {};
    Statement q(m_db, "SELECT value FROM meta WHERE key = 'journal_folded'");
    return q.step() ? q.column(0) : std::string();
}

std::optional<std::string> State::vdir() const {
    if (!m_db) return std::nullopt;
    Statement q(m_db, "SELECT value FROM meta WHERE key = 'vdir'");
    if (!q.step()) return std::nullopt;
    return q.column(0);
}

bool State::holds_items() const {
    if (!m_db) return false;
    Statement q(m_db, "SELECT 1 FROM items LIMIT 1");
    return q.step();
}

void State::write(const StateChanges& changes) {
    if (changes.empty()) return;
    if (!m_db) {
        std::error_code ec;
        // The error is not looked at here: if the folder is still missing, open(true) fails and
        // says why.
        std::filesystem::create_directory(m_path.parent_path(), ec);
        open(true);
    }
    // IMMEDIATE takes the write lock now, so a busy database is met before the first change. It
    // stands outside the try because there is no transaction to roll back if it fails.
    execute("BEGIN IMMEDIATE");
    try {
        {
            // A file's new name or tag first: a row written whole below has the last word.
            Statement tag(m_db, "UPDATE items SET file = ?3, tag = ?4 WHERE collection = ?1 AND uid = ?2");
            // Only the file and tag columns change; content, hash and shadow stay, and a UID
            // without a row is passed over.
            for (const Row& row : changes.retagged)
                tag.bind(1, row.collection).bind(2, row.uid).bind(3, row.file).bind(4, row.tag).run();
            // Replacing deletes the old row of the same collection and UID, so all seven columns
            // are given. The hash is computed from the content being stored, which keeps the two
            // in step.
            Statement put(m_db,
                          "INSERT OR REPLACE INTO items (collection, uid, file, hash, content, shadow, tag)"
                          " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
            for (const auto& [row, shadow] : changes.rows)
                put.bind(1, row.collection)
                    .bind(2, row.uid)
                    .bind(3, row.file)
                    .bind(4, hash_of(row.content))
                    .bind(5, row.content)
                    .bind(6, shadow)
                    .bind(7, row.tag)
                    .run();
            // Runs after the inserts, so a UID both written and gone ends up gone.
            Statement drop(m_db, "DELETE FROM items WHERE collection = ?1 AND uid = ?2");
            for (const auto& [collection, uid] : changes.gone) drop.bind(1, collection).bind(2, uid).run();
            Statement forget(m_db, "DELETE FROM left_alone WHERE collection = ?1");
            Statement alone(m_db, "INSERT INTO left_alone (collection, file, tag) VALUES (?1, ?2, ?3)");
            // A collection mapped to no files has its old entries cleared, while one not named
            // keeps them. Forgetting first also keeps the plain INSERT from clashing with an old
            // key.
            for (const auto& [collection, files] : changes.left_alone) {
                forget.bind(1, collection).run();
                for (const auto& [file, file_tag] : files)
                    alone.bind(1, collection).bind(2, file).bind(3, file_tag).run();
            }
            if (changes.journal_folded) {
                Statement meta(m_db, "INSERT OR REPLACE INTO meta (key, value) VALUES ('journal_folded', ?1)");
                meta.bind(1, *changes.journal_folded).run();
            }
            if (changes.vdir) {
                Statement meta(m_db, "INSERT OR REPLACE INTO meta (key, value) VALUES ('vdir', ?1)");
                meta.bind(1, *changes.vdir).run();
            }
        }
        // The statements above went out of scope with their block, so none is still open at the
        // commit or, after an exception, at the rollback.
        execute("COMMIT");
    } catch (...) {
        // The result is ignored so that the first error is the one the caller sees.
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

std::string State::vdir_identity(const std::filesystem::path& vdir) {
    std::error_code ec;
    std::filesystem::path path = std::filesystem::absolute(vdir, ec);
    if (ec) path = vdir;
    const std::filesystem::path resolved = std::filesystem::weakly_canonical(path, ec);
    path = (ec ? path : resolved).lexically_normal();
    // For "/srv/cal/" the filename is empty and the parent is "/srv/cal"; the root "/" has no
    // relative part and stays as it is.
    if (!path.has_filename() && path.has_relative_path()) path = path.parent_path();  // "vdir/" is "vdir"
    return path.string();
}

std::string State::hash_of(std::string_view content) { return platform::fingerprint(content); }

}  // namespace kelm::sync
