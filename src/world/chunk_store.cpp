/*
 * Keeps chunk records in a pending map until a writer thread has committed them to SQLite, and
 * answers loads from that map before asking the database. save() raises the handed-over serial and
 * wakes run(), which copies the map, commits the copy without holding the lock, then raises the
 * saved serial and wakes those in wait_saved(). One mutex guards the map, serials and failure
 * state, and a second one the read connection. The constructor opens and checks the file before
 * the writer starts; the destructor joins the writer before closing the connections.
 */
#include "world/chunk_store.h"

#include <sqlite3.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <system_error>
#include <vector>

namespace world {
namespace {

// synchronous=FULL: a commit is on disk when it returns, so an acknowledged edit survives a
// power cut as well as a killed process; one commit covers a whole batch of chunks.
constexpr const char* kSetUp =
    "PRAGMA journal_mode=WAL;"
    "PRAGMA synchronous=FULL;"
    "CREATE TABLE IF NOT EXISTS chunks (cx INTEGER NOT NULL, cy INTEGER NOT NULL, cz INTEGER NOT NULL,"
    " record BLOB NOT NULL, PRIMARY KEY (cx, cy, cz)) WITHOUT ROWID;";

// Connections report extended codes, which carry the primary code in the low byte: 267 & 0xFF
// gives 11, SQLITE_CORRUPT.
bool is_corrupt(int code) {
    code &= 0xFF;
    return code == SQLITE_CORRUPT || code == SQLITE_NOTADB;
}

// UTC without colons or spaces, so the text can go into a file name. It is 16 characters long, and
// the buffer has room for the terminator.
std::string timestamp_now() {
    std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
    return text;
}

// Opens a connection and runs a statement list; answers SQLite's code, with its message.
int open_db(const std::string& path, int flags, sqlite3*& db, std::string& message) {
    int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        // SQLite normally hands back a connection even when opening fails, and the message is read
        // from it; a null one means it could not be allocated. The caller closes the connection in
        // both cases.
        message = db ? sqlite3_errmsg(db) : "out of memory";
        return rc;
    }
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, 2000);
    return SQLITE_OK;
}

int exec(sqlite3* db, const char* sql, std::string& message) {
    char* text = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &text);
    // Copied before the free below, as SQLite allocates this text and leaves releasing it to the
    // caller.
    if (rc != SQLITE_OK) message = text ? text : sqlite3_errmsg(db);
    sqlite3_free(text);
    return rc;
}

// The file's own verdict: SQLITE_OK, a corruption code, or another failure.
int check(sqlite3* db, std::string& message) {
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &st, nullptr);
    if (rc != SQLITE_OK) {
        message = sqlite3_errmsg(db);
        return rc;
    }
    std::string verdict;
    // A sound file gives the single row "ok", a damaged one a row per problem. The first row is
    // kept for the message, and stepping goes on so that a read error further on is noticed as
    // well.
    while ((rc = sqlite3_step(st)) == SQLITE_ROW)
        if (verdict.empty()) verdict = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    if (rc != SQLITE_DONE) message = sqlite3_errmsg(db);
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE) return rc;
    // The query itself succeeded here, so the finding is turned into a corruption code for open()
    // to act on.
    if (verdict != "ok") {
        message = "integrity check failed: " + verdict;
        return SQLITE_CORRUPT;
    }
    return SQLITE_OK;
}

}  // namespace

// Without a path, or when opening fails, no writer thread is started and records simply stay in
// pending_.
ChunkStore::ChunkStore(std::string path) : path_(std::move(path)) {
    if (path_.empty()) return;
    std::string error = open();
    if (!error.empty()) {
        close();
        failed_ = true;
        error_ = "chunk store " + path_ + ": " + error + "; edits are kept in memory for this run";
        return;
    }
    writer_ = std::thread([this] { run(); });
}

ChunkStore::~ChunkStore() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    work_.notify_all();
    // There is no thread to join for a memory-only store or one that failed to open.
    if (writer_.joinable()) writer_.join();
    close();
}

// Returns an empty string on success, otherwise the reason. The second attempt happens only after
// a corrupt file was moved aside, and it then creates a new one.
std::string ChunkStore::open() {
    std::string message;
    for (int attempt = 0; attempt < 2; ++attempt) {
        int rc = SQLITE_OK;
        if (std::filesystem::exists(path_)) {
            // Checked on a read-only connection first, so a file moved aside keeps its journal as found.
            sqlite3* probe = nullptr;
            rc = open_db(path_, SQLITE_OPEN_READONLY, probe, message);
            if (rc == SQLITE_OK) rc = check(probe, message);
            sqlite3_close_v2(probe);
        }
        if (rc == SQLITE_OK) rc = open_db(path_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, writer_db_, message);
        if (rc == SQLITE_OK) rc = exec(writer_db_, kSetUp, message);
        // Opened after the set-up statements, since a read-only connection can create neither the
        // file nor the table.
        if (rc == SQLITE_OK) rc = open_db(path_, SQLITE_OPEN_READONLY, reader_db_, message);
        if (rc == SQLITE_OK) return {};
        // Both connections must be gone before the file is renamed.
        close();
        if (!is_corrupt(rc) || attempt > 0) return message;
        std::string target = path_ + ".corrupt-" + timestamp_now();
        // A second file moved within the same second gets "-1" added, the next "-2".
        for (int n = 1; std::filesystem::exists(target); ++n) target = path_ + ".corrupt-" + timestamp_now() + "-" + std::to_string(n);
        std::error_code ec;
        std::filesystem::rename(path_, target, ec);
        if (ec) return message + " (and it cannot be moved aside: " + ec.message() + ")";
        // The journal may hold commits that belong to the old file, so it follows under the
        // matching name and does not end up beside the new database.
        for (const char* journal : {"-wal", "-shm"})
            if (std::filesystem::exists(path_ + journal)) std::filesystem::rename(path_ + journal, target + journal, ec);
        notice_ = "Chunk store " + path_ + " could not be read (" + message + "); moved it to " + target +
                  " and started with no saved chunks.";
    }
    return message;
}

void ChunkStore::close() {
    if (writer_db_) sqlite3_close_v2(writer_db_);
    if (reader_db_) sqlite3_close_v2(reader_db_);
    // Cleared so that a later call, such as the destructor's after a failed open, does not close
    // them twice.
    writer_db_ = reader_db_ = nullptr;
}

void ChunkStore::save(std::vector<std::pair<Int3, std::string>> records, uint64_t serial) {
    {
        std::lock_guard lock(mutex_);
        for (auto& [chunk, record] : records) {
            // A newer record replaces one still waiting, so a chunk edited repeatedly is written
            // once per batch.
            Pending& p = pending_[{chunk.x, chunk.y, chunk.z}];
            p.record = std::move(record);
            p.serial = serial;
        }
        handed_ = std::max(handed_, serial);
        // Without a file there is nothing more durable to wait for.
        if (path_.empty()) saved_ = handed_;
    }
    work_.notify_one();
}

// Entries leave pending_ only after their commit, so a chunk that is missing there has its latest
// record in the file. Gives nullopt for a chunk with no record and also when the query fails.
std::optional<std::string> ChunkStore::load(Int3 chunk) {
    {
        std::lock_guard lock(mutex_);
        if (auto it = pending_.find({chunk.x, chunk.y, chunk.z}); it != pending_.end()) return it->second.record;
    }
    std::lock_guard lock(reader_mutex_);
    if (!reader_db_) return std::nullopt;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(reader_db_, "SELECT record FROM chunks WHERE cx = ?1 AND cy = ?2 AND cz = ?3", -1, &st, nullptr) !=
        SQLITE_OK)
        return std::nullopt;
    sqlite3_bind_int(st, 1, chunk.x);
    sqlite3_bind_int(st, 2, chunk.y);
    sqlite3_bind_int(st, 3, chunk.z);
    std::optional<std::string> out;
    // The blob belongs to the statement and is copied out before finalize releases it.
    if (sqlite3_step(st) == SQLITE_ROW)
        out.emplace(static_cast<const char*>(sqlite3_column_blob(st, 0)), static_cast<size_t>(sqlite3_column_bytes(st, 0)));
    sqlite3_finalize(st);
    return out;
}

uint64_t ChunkStore::saved() const {
    std::lock_guard lock(mutex_);
    return saved_;
}

void ChunkStore::wait_saved(uint64_t serial) {
    std::unique_lock lock(mutex_);
    // A serial that was never handed over returns at once, because no commit would reach it.
    saved_cv_.wait(lock, [&] { return saved_ >= serial || failed_ || handed_ < serial; });
}

std::string ChunkStore::error() const {
    std::lock_guard lock(mutex_);
    return error_;
}

std::string ChunkStore::take_notice() { return std::exchange(notice_, {}); }

bool ChunkStore::commit(const std::map<Key, Pending>& batch, std::string& error) {
    // Takes the write lock at the start, so a busy database shows up before anything is inserted.
    if (exec(writer_db_, "BEGIN IMMEDIATE", error) != SQLITE_OK) return false;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(writer_db_, "INSERT OR REPLACE INTO chunks (cx, cy, cz, record) VALUES (?1, ?2, ?3, ?4)", -1,
                           &st, nullptr) != SQLITE_OK) {
        error = sqlite3_errmsg(writer_db_);
        exec(writer_db_, "ROLLBACK", error);
        return false;
    }
    for (const auto& [key, p] : batch) {
        sqlite3_bind_int(st, 1, std::get<0>(key));
        sqlite3_bind_int(st, 2, std::get<1>(key));
        sqlite3_bind_int(st, 3, std::get<2>(key));
        // SQLITE_STATIC means SQLite does not copy the bytes; the batch stays unchanged and alive
        // until the statement is finished.
        sqlite3_bind_blob(st, 4, p.record.data(), static_cast<int>(p.record.size()), SQLITE_STATIC);
        if (sqlite3_step(st) != SQLITE_DONE) {
            error = sqlite3_errmsg(writer_db_);
            sqlite3_finalize(st);
            // Keeps the rollback's own message from replacing the one that explains the failure.
            std::string ignored;
            exec(writer_db_, "ROLLBACK", ignored);
            return false;
        }
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    if (exec(writer_db_, "COMMIT", error) != SQLITE_OK) {
        std::string ignored;
        exec(writer_db_, "ROLLBACK", ignored);
        return false;
    }
    return true;
}

void ChunkStore::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        work_.wait(lock, [&] { return stopping_ || saved_ < handed_; });
        // Stopping alone does not end the loop: records not yet saved are committed first, and the
        // next round returns.
        if (saved_ >= handed_ || failed_) {
            if (stopping_) return;
            // Failed: records stay in memory; nothing more is written.
            work_.wait(lock, [&] { return stopping_; });
            return;
        }
        // Copied, not moved, so load() still finds these records during the commit. The serial is
        // read under the same lock and therefore matches the copy.
        const std::map<Key, Pending> batch = pending_;
        const uint64_t through = handed_;
        lock.unlock();
        std::string error;
        const bool ok = commit(batch, error);
        lock.lock();
        if (!ok) {
            failed_ = true;
            error_ = "chunk store " + path_ + ": " + error + "; edits are kept in memory for this run";
        } else {
            // Records handed over again while this batch was written stay pending.
            for (const auto& [key, p] : batch)
                if (auto it = pending_.find(key); it != pending_.end() && it->second.serial == p.serial) pending_.erase(it);
            // Not handed_, which may have grown during the commit: with 5 in the batch and 6
            // handed over since, saved_ becomes 5 and the loop goes round again.
            saved_ = through;
        }
        // Also sent after a failure, so that waiting callers see failed_ and return.
        saved_cv_.notify_all();
    }
}

}  // namespace world
