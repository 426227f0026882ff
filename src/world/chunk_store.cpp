#include "world/chunk_store.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/engine/date_time.h"

namespace world {
namespace {

using namespace std::chrono_literals;

// synchronous=FULL: a commit is on disk when it returns, so an acknowledged edit survives a
// power cut as well as a killed process; one commit covers a whole batch of chunks.
constexpr const char* kSetUp =
    "PRAGMA journal_mode=WAL;"
    "PRAGMA synchronous=FULL;"
    "CREATE TABLE IF NOT EXISTS chunks (cx INTEGER NOT NULL, cy INTEGER NOT NULL, cz INTEGER NOT NULL,"
    " record BLOB NOT NULL, PRIMARY KEY (cx, cy, cz)) WITHOUT ROWID;"
    // Records the world could not decode, moved out of `chunks` with why and when, kept for
    // inspection: nothing a player made is deleted.
    "CREATE TABLE IF NOT EXISTS refused_chunks (cx INTEGER NOT NULL, cy INTEGER NOT NULL, cz INTEGER NOT NULL,"
    " refused_at TEXT NOT NULL, reason TEXT NOT NULL, record BLOB NOT NULL);";

// How long a lock held by another program is waited for in one attempt, and the pauses between
// attempts after a failure: they grow from the first to the longest, so a fault of a few seconds
// is retried soon after it clears and a lasting one costs little.
constexpr int kBusyTimeoutMs = 2000;
constexpr auto kFirstRetry = 50ms;
constexpr auto kLongestRetry = 1000ms;
// A read of a record that fails is retried this long before the store is given up for the run.
constexpr auto kReadBound = 10000ms;
// Closing keeps retrying pending records this long (a lock of a few seconds ends within it)
// before it gives them up.
constexpr auto kCloseBound = 3000ms;

// Connections report extended codes, which carry the primary code in the low byte: 267 & 0xFF
// gives 11, SQLITE_CORRUPT.
bool is_corrupt(int code) {
    code &= 0xFF;
    return code == SQLITE_CORRUPT || code == SQLITE_NOTADB;
}

uintmax_t size_or_zero(const std::string& file) {
    std::error_code ec;
    const uintmax_t size = std::filesystem::file_size(file, ec);
    return ec ? 0 : size;
}

// Opens a connection; answers SQLite's code, with its message.
int open_db(const std::string& path, int flags, sqlite3*& db, std::string& message) {
    int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        message = db ? sqlite3_errmsg(db) : "out of memory";
        return rc;
    }
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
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

ChunkStore::ChunkStore(std::string path) : path_(std::move(path)) {
    if (path_.empty()) return;
    open();
    if (writable_) writer_ = std::thread([this] { run(); });
}

ChunkStore::~ChunkStore() { close(); }

// Main thread, before the writer starts. Only a file that was read may be written: chunks that
// could not be loaded would otherwise be generated again and their edited records overwritten.
void ChunkStore::open() {
    // SQLite takes a 0-byte file for an empty database and throws its write-ahead log away,
    // which may hold every edit: such a pair is kept as found.
    if (std::filesystem::exists(path_) && size_or_zero(path_) == 0 && size_or_zero(path_ + "-wal") > 0 &&
        !move_aside("the file is empty (0 bytes) beside a write-ahead log of " + std::to_string(size_or_zero(path_ + "-wal")) +
                    " bytes"))
        return;
    std::string message;
    for (int attempt = 0; attempt < 2 && std::filesystem::exists(path_); ++attempt) {
        // Checked on a read-only connection first, so a file moved aside keeps its journal as found.
        sqlite3* probe = nullptr;
        int rc = open_db(path_, SQLITE_OPEN_READONLY, probe, message);
        if (rc == SQLITE_OK) rc = check(probe, message);
        sqlite3_close_v2(probe);
        if (rc == SQLITE_OK) break;
        if (!is_corrupt(rc) || attempt > 0) {
            writable_ = false;
            fail("the world store " + path_ + " cannot be read (" + message +
                 "); it was left as it is and edits are kept in memory for this run");
            return;
        }
        if (!move_aside(message)) return;
    }
    // A store that cannot be written now is retried by the writer; the reason shows at once.
    if (!open_writer(message))
        fail("the world store " + path_ + " cannot be written (" + message + "); edits are kept in memory and retried");
}

// Moves the file and its journal aside under matching names, so the moved copy opens as it was,
// and keeps the log line naming them; when it cannot, nothing is written for the run.
bool ChunkStore::move_aside(const std::string& reason) {
    std::string target = path_ + ".corrupt-" + engine::utc_file_stamp();
    for (int n = 1; std::filesystem::exists(target); ++n) target = path_ + ".corrupt-" + engine::utc_file_stamp() + "-" + std::to_string(n);
    std::error_code ec;
    std::filesystem::rename(path_, target, ec);
    if (ec) {
        writable_ = false;
        fail("the world store " + path_ + " cannot be read (" + reason + ") and cannot be moved aside (" + ec.message() +
             "); edits are kept in memory for this run");
        return false;
    }
    std::string moved = target;
    for (const char* journal : {"-wal", "-shm"})
        if (std::filesystem::exists(path_ + journal)) {
            std::filesystem::rename(path_ + journal, target + journal, ec);
            moved += ", " + target + journal;
        }
    notice_ = "Chunk store " + path_ + " could not be read (" + reason + "); moved it to " + moved +
              " and started with no saved chunks.";
    return true;
}

bool ChunkStore::open_writer(std::string& error) {
    if (writer_db_) return true;
    int rc = open_db(path_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, writer_db_, error);
    // A file the game may not write opens read-only without an error; it must not look writable.
    if (rc == SQLITE_OK && sqlite3_db_readonly(writer_db_, "main") == 1) {
        error = "the file is read-only";
        rc = SQLITE_READONLY;
    }
    if (rc == SQLITE_OK) rc = exec(writer_db_, kSetUp, error);
    if (rc == SQLITE_OK) return true;
    sqlite3_close_v2(writer_db_);
    writer_db_ = nullptr;
    return false;
}

void ChunkStore::close_connections() {
    {
        std::lock_guard lock(reader_mutex_);
        if (select_) sqlite3_finalize(select_);
        select_ = nullptr;
        if (reader_db_) sqlite3_close_v2(reader_db_);
        reader_db_ = nullptr;
    }
    // The reader is gone first, so the writer's checkpoint can take every frame of the log into
    // the database file (and the last close removes the log).
    // Leaving the write-ahead mode on the way out also lets a later game read the file in a
    // read-only folder, where a WAL database cannot open; the next open turns it on again.
    if (writer_db_) {
        sqlite3_wal_checkpoint_v2(writer_db_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
        std::string ignored;
        exec(writer_db_, "PRAGMA journal_mode=DELETE", ignored);
        sqlite3_close_v2(writer_db_);
    }
    writer_db_ = nullptr;
}

std::string ChunkStore::close() {
    {
        std::lock_guard lock(mutex_);
        if (closed_) return {};
        closed_ = stopping_ = true;
    }
    work_.notify_all();
    if (writer_.joinable()) writer_.join();
    close_connections();
    std::lock_guard lock(mutex_);
    if (path_.empty() || pending_.empty()) return {};
    return "World edits were not saved: " + std::to_string(pending_.size()) + " edited chunk" +
           (pending_.size() == 1 ? "" : "s") + " could not be written before the world closed (" + error_ + ")";
}

void ChunkStore::refuse(Int3 chunk, std::string reason) {
    {
        std::lock_guard lock(mutex_);
        if (path_.empty() || !writable_) return;
        refused_[{chunk.x, chunk.y, chunk.z}] = std::move(reason);
    }
    work_.notify_one();
}

void ChunkStore::save(std::vector<std::pair<Int3, std::string>> records, uint64_t serial) {
    {
        std::lock_guard lock(mutex_);
        for (auto& [chunk, record] : records) {
            Pending& p = pending_[{chunk.x, chunk.y, chunk.z}];
            p.record = std::move(record);
            p.serial = serial;
        }
        handed_ = std::max(handed_, serial);
        // Without a file there is nothing more durable to wait for.
        if (path_.empty()) saved_ = handed_;
    }
    {
        std::lock_guard lock(reader_mutex_);
        for (const auto& [chunk, record] : records) stored_.insert({chunk.x, chunk.y, chunk.z});
    }
    work_.notify_one();
}

std::optional<std::string> ChunkStore::load(Int3 chunk) {
    {
        std::lock_guard lock(mutex_);
        if (auto it = pending_.find({chunk.x, chunk.y, chunk.z}); it != pending_.end()) return it->second.record;
        if (!writable_ || path_.empty()) return std::nullopt;
    }
    // A read that fails (a lock held past the busy timeout) is not "no record": the chunk would be
    // generated again and its next edit written over the stored one. It is retried; a store that
    // stays unreadable is written no more for the run.
    std::string error;
    auto pause = std::chrono::milliseconds(kFirstRetry);
    for (auto give_up = std::chrono::steady_clock::now() + kReadBound;;) {
        std::optional<std::string> record;
        if (read(chunk, record, error)) return record;
        if (std::chrono::steady_clock::now() >= give_up) break;
        std::this_thread::sleep_for(pause);
        pause = std::min<std::chrono::milliseconds>(pause * 2, kLongestRetry);
    }
    std::lock_guard lock(mutex_);
    writable_ = false;
    error_.clear();
    fail("the world store " + path_ + " cannot be read (" + error + "); it was left as it is and edits are kept in memory for this run");
    saved_cv_.notify_all();
    return std::nullopt;
}

// One attempt: true with the record (or none) when the file answered, false with why.
bool ChunkStore::read(Int3 chunk, std::optional<std::string>& record, std::string& error) {
    std::lock_guard lock(reader_mutex_);
    if (!reader_db_) {
        // The file may have been made by the writer after the store opened.
        if (!std::filesystem::exists(path_)) return true;
        if (open_db(path_, SQLITE_OPEN_READONLY, reader_db_, error) != SQLITE_OK) {
            sqlite3_close_v2(reader_db_);
            reader_db_ = nullptr;
            return false;
        }
    }
    if (!select_) {
        // A file the writer has not set up yet (another program made it, or holds it) has no chunks.
        if (sqlite3_prepare_v2(reader_db_, "SELECT cx, cy, cz FROM chunks", -1, &select_, nullptr) != SQLITE_OK) {
            error = sqlite3_errmsg(reader_db_);
            return error.starts_with("no such table");
        }
        int rc;
        while ((rc = sqlite3_step(select_)) == SQLITE_ROW)
            stored_.insert({sqlite3_column_int(select_, 0), sqlite3_column_int(select_, 1), sqlite3_column_int(select_, 2)});
        sqlite3_finalize(select_);
        select_ = nullptr;
        if (rc != SQLITE_DONE) {
            error = sqlite3_errmsg(reader_db_);
            return false;
        }
        if (sqlite3_prepare_v2(reader_db_, "SELECT record FROM chunks WHERE cx = ?1 AND cy = ?2 AND cz = ?3", -1, &select_, nullptr) !=
            SQLITE_OK) {
            error = sqlite3_errmsg(reader_db_);
            select_ = nullptr;
            return false;
        }
    }
    if (!stored_.count({chunk.x, chunk.y, chunk.z})) return true;
    sqlite3_bind_int(select_, 1, chunk.x);
    sqlite3_bind_int(select_, 2, chunk.y);
    sqlite3_bind_int(select_, 3, chunk.z);
    const int rc = sqlite3_step(select_);
    if (rc == SQLITE_ROW)
        record.emplace(static_cast<const char*>(sqlite3_column_blob(select_, 0)), static_cast<size_t>(sqlite3_column_bytes(select_, 0)));
    else if (rc != SQLITE_DONE)
        error = sqlite3_errmsg(reader_db_);
    sqlite3_reset(select_);
    sqlite3_clear_bindings(select_);
    return rc == SQLITE_ROW || rc == SQLITE_DONE;
}

uint64_t ChunkStore::saved() const {
    std::lock_guard lock(mutex_);
    return saved_;
}

void ChunkStore::wait_saved(uint64_t serial) {
    std::unique_lock lock(mutex_);
    saved_cv_.wait(lock, [&] { return saved_ >= serial || !error_.empty() || handed_ < serial; });
}

bool ChunkStore::wait_saved_for(uint64_t serial, std::chrono::milliseconds bound) {
    std::unique_lock lock(mutex_);
    // A store that was not read is never written: there is nothing to wait for.
    saved_cv_.wait_for(lock, bound, [&] { return saved_ >= serial || !writable_; });
    return saved_ >= serial;
}

std::string ChunkStore::error() const {
    std::lock_guard lock(mutex_);
    return error_;
}

// With mutex_ held (or before the writer starts). The first reason of a failure is kept to be
// reported once; later attempts only bring the current reason up to date.
void ChunkStore::fail(std::string reason) {
    if (error_.empty()) failure_ = reason;
    error_ = std::move(reason);
}

std::string ChunkStore::take_failure() {
    std::lock_guard lock(mutex_);
    return std::exchange(failure_, {});
}

uint64_t ChunkStore::take_recovered() {
    std::lock_guard lock(mutex_);
    return std::exchange(recovered_, 0);
}

std::string ChunkStore::take_notice() { return std::exchange(notice_, {}); }

// One transaction: refused records move to refused_chunks first (a chunk edited since it was
// refused gets its new record below), then every record of the batch is written.
bool ChunkStore::commit(const std::map<Key, Pending>& batch, const std::map<Key, std::string>& refused, std::string& error) {
    if (exec(writer_db_, "BEGIN IMMEDIATE", error) != SQLITE_OK) return false;
    sqlite3_stmt* move = nullptr;
    sqlite3_stmt* drop = nullptr;
    sqlite3_stmt* put = nullptr;
    bool ok = sqlite3_prepare_v2(writer_db_,
                                 "INSERT INTO refused_chunks (cx, cy, cz, refused_at, reason, record) SELECT cx, cy, cz, ?4, ?5,"
                                 " record FROM chunks WHERE cx = ?1 AND cy = ?2 AND cz = ?3",
                                 -1, &move, nullptr) == SQLITE_OK &&
              sqlite3_prepare_v2(writer_db_, "DELETE FROM chunks WHERE cx = ?1 AND cy = ?2 AND cz = ?3", -1, &drop, nullptr) ==
                  SQLITE_OK &&
              sqlite3_prepare_v2(writer_db_, "INSERT OR REPLACE INTO chunks (cx, cy, cz, record) VALUES (?1, ?2, ?3, ?4)", -1, &put,
                                 nullptr) == SQLITE_OK;
    auto bind_key = [](sqlite3_stmt* st, const Key& key) {
        sqlite3_bind_int(st, 1, std::get<0>(key));
        sqlite3_bind_int(st, 2, std::get<1>(key));
        sqlite3_bind_int(st, 3, std::get<2>(key));
    };
    auto run_once = [](sqlite3_stmt* st) {
        const bool done = sqlite3_step(st) == SQLITE_DONE;
        sqlite3_reset(st);
        return done;
    };
    const std::string when = engine::utc_file_stamp();
    for (auto it = refused.begin(); ok && it != refused.end(); ++it) {
        bind_key(move, it->first);
        sqlite3_bind_text(move, 4, when.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(move, 5, it->second.c_str(), -1, SQLITE_TRANSIENT);
        bind_key(drop, it->first);
        ok = run_once(move) && run_once(drop);
    }
    for (auto it = batch.begin(); ok && it != batch.end(); ++it) {
        bind_key(put, it->first);
        sqlite3_bind_blob(put, 4, it->second.record.data(), static_cast<int>(it->second.record.size()), SQLITE_STATIC);
        ok = run_once(put);
    }
    if (!ok) error = sqlite3_errmsg(writer_db_);
    sqlite3_finalize(move);
    sqlite3_finalize(drop);
    sqlite3_finalize(put);
    if (ok && exec(writer_db_, "COMMIT", error) == SQLITE_OK) return true;
    std::string ignored;
    exec(writer_db_, "ROLLBACK", ignored);
    return false;
}

void ChunkStore::run() {
    std::unique_lock lock(mutex_);
    auto pause = std::chrono::milliseconds(kFirstRetry);
    std::optional<std::chrono::steady_clock::time_point> give_up;
    for (;;) {
        work_.wait(lock, [&] { return stopping_ || !writable_ || saved_ < handed_ || !refused_.empty(); });
        if (!writable_) return;   // a read failed for good (see load): nothing more is written
        if (saved_ >= handed_ && refused_.empty()) return;   // stopping, with nothing left
        const std::map<Key, Pending> batch = pending_;
        const std::map<Key, std::string> refused = refused_;
        const uint64_t through = handed_;
        lock.unlock();
        std::string error;
        bool ok = open_writer(error) && commit(batch, refused, error);
        // A connection that failed is opened afresh for the next attempt: the fault (a file made
        // read-only, a remounted folder) may have left it unusable after it clears.
        if (!ok && writer_db_) {
            sqlite3_close_v2(writer_db_);
            writer_db_ = nullptr;
        }
        lock.lock();
        if (ok) {
            // Records handed over again while this batch was written stay pending.
            for (const auto& [key, p] : batch)
                if (auto it = pending_.find(key); it != pending_.end() && it->second.serial == p.serial) pending_.erase(it);
            for (const auto& [key, reason] : refused) refused_.erase(key);
            saved_ = through;
            if (!error_.empty()) recovered_ = through;
            error_.clear();
            pause = kFirstRetry;
            saved_cv_.notify_all();
            continue;
        }
        fail("the world store " + path_ + " cannot be written (" + error + "); edits are kept in memory and retried");
        saved_cv_.notify_all();
        if (stopping_) {
            const auto now = std::chrono::steady_clock::now();
            if (!give_up) give_up = now + kCloseBound;
            if (now >= *give_up) return;
        }
        // A pause before the next attempt; a request to stop ends it, so closing retries at once.
        const bool was_stopping = stopping_;
        work_.wait_for(lock, pause, [&] { return stopping_ != was_stopping; });
        pause = std::min<std::chrono::milliseconds>(pause * 2, kLongestRetry);
    }
}

}  // namespace world
