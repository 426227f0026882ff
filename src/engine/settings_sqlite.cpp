#include "engine/settings_sqlite.h"

#include <sqlite3.h>

#include <chrono>
#include <climits>
#include <mutex>
#include <system_error>

#include "platform/engine/date_time.h"
#include "platform/engine/log.h"

namespace engine {
namespace {

// synchronous=FULL fsyncs the write-ahead log on every commit. NORMAL would already survive a
// killed process (the commit's write has reached the kernel when it returns) but not a power
// cut; settings are written a few times a minute, so an fsync per write is cheap enough to make
// an acknowledged write durable in both cases.
constexpr const char* kSetUp =
    "PRAGMA journal_mode=WAL;"
    "PRAGMA synchronous=FULL;"
    "CREATE TABLE IF NOT EXISTS settings (key TEXT PRIMARY KEY NOT NULL, value) WITHOUT ROWID;";

// The value column has no declared type, so SQLite keeps each value's own type:
// INTEGER for ints, REAL for floats, TEXT for strings.
constexpr const char* kUpsert = "INSERT OR REPLACE INTO settings (key, value) VALUES (?1, ?2)";
constexpr const char* kRemove = "DELETE FROM settings WHERE key = ?1";

std::filesystem::path with_suffix(const std::filesystem::path& file, const std::string& suffix) {
    return file.string() + suffix;
}

// An SQLite URI for a file path: the characters a URI gives a meaning to are escaped.
std::string uri_of(const std::filesystem::path& file) {
    std::string uri = "file:";
    for (char c : std::filesystem::absolute(file).string()) {
        if (c == '%' || c == '?' || c == '#') {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", static_cast<unsigned char>(c));
            uri += escaped;
        } else {
            uri += c;
        }
    }
    return uri + "?immutable=1";
}

std::string error_text(sqlite3* db, int rc) { return db ? sqlite3_errmsg(db) : sqlite3_errstr(rc); }

// SQLite counts every allocation under one process-wide lock unless told not to; with a game
// per core (the simulator), their stores queued on that lock. Nothing here reads the counts.
// It can be set only before SQLite's first use; if something used it earlier the call is refused
// and everything works as before.
void keep_no_memory_counts() {
    static std::once_flag once;
    std::call_once(once, [] { sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0); });
}

}  // namespace

SqliteSettings::SqliteSettings(const std::filesystem::path& data_dir, SqliteSettingsOptions options)
    : file_(data_dir / "settings.db"), options_(options) {
    keep_no_memory_counts();
    std::error_code ec;
    const bool exists = std::filesystem::exists(file_, ec) || ec;
    bool create = !exists;
    if (exists) {
        const bool empty = !ec && std::filesystem::file_size(file_, ec) == 0 && !ec;
        std::error_code wal_ec;
        const uintmax_t wal_size = std::filesystem::file_size(with_suffix(file_, "-wal"), wal_ec);
        // SQLite takes a 0-byte file for an empty database and throws away the write-ahead log,
        // which may hold every value: such a pair is kept as found.
        if (empty && !wal_ec && wal_size > 0) {
            if (!move_aside("the file is empty (0 bytes) beside a write-ahead log of " + std::to_string(wal_size) + " bytes"))
                return;
            std::string error = open_writer(true);
            if (!error.empty()) {
                close();
                stop_saving("the settings store " + file_.string() + " cannot be written (" + error + ")");
            }
            return;
        }
        if (empty)
            log_warning("Settings store " + file_.string() +
                        " is empty (0 bytes): it is not a store the game wrote, or the game wrote nothing yet.");
        Outcome read = read_existing();
        if (read.verdict == Verdict::Corrupt) {
            values_.clear();
            if (!move_aside(read.error)) return;
            create = true;
        } else if (read.verdict != Verdict::Ok) {
            values_.clear();
            was_read_ = false;
            stop_saving("the settings store " + file_.string() +
                        (read.verdict == Verdict::Locked ? " is locked by another program (" : " cannot be read (") +
                        read.error + "); it was left as it is and this session starts with empty settings");
            return;
        }
    }
    std::string error = open_writer(create);
    if (!error.empty()) {
        close();
        stop_saving("the settings store " + file_.string() + " cannot be written (" + error +
                    "); the game runs on the values it read");
    }
}

SqliteSettings::~SqliteSettings() { close(); }

// A store that exists is checked and read on a read-only connection first: SQLite resets a
// journal it cannot use when it writes, and a store that is moved aside must keep it as found.
SqliteSettings::Outcome SqliteSettings::read_existing() {
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(file_.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    Outcome outcome = rc == SQLITE_OK ? read_with(db) : Outcome{Verdict::Unreadable, error_text(db, rc)};
    sqlite3_close_v2(db);
    // In a read-only folder a WAL store opens only when its -shm file can be made. With no
    // write-ahead log left over (the last game closed cleanly) the file alone holds every value,
    // so it is read as an unchanging file.
    std::error_code ec;
    const std::filesystem::path wal = with_suffix(file_, "-wal");
    const bool no_log = !std::filesystem::exists(wal, ec) || std::filesystem::file_size(wal, ec) == 0;
    if (outcome.verdict == Verdict::Unreadable && no_log) {
        db = nullptr;
        rc = sqlite3_open_v2(uri_of(file_).c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
        if (rc == SQLITE_OK) {
            Outcome immutable = read_with(db);
            if (immutable.verdict == Verdict::Ok) outcome = immutable;
        }
        sqlite3_close_v2(db);
    }
    return outcome;
}

SqliteSettings::Outcome SqliteSettings::read_with(sqlite3* db) {
    values_.clear();
    sqlite3_busy_timeout(db, static_cast<int>(options_.busy_timeout.count()));
    auto failed = [&](int rc) {
        switch (rc & 0xff) {
            case SQLITE_CORRUPT:
            case SQLITE_NOTADB: return Outcome{Verdict::Corrupt, sqlite3_errmsg(db)};
            case SQLITE_BUSY:
            case SQLITE_LOCKED: return Outcome{Verdict::Locked, sqlite3_errmsg(db)};
            default: return Outcome{Verdict::Unreadable, sqlite3_errmsg(db)};
        }
    };
    sqlite3_stmt* check = nullptr;
    int rc = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &check, nullptr);
    if (rc != SQLITE_OK) return failed(rc);
    std::string verdict;
    while ((rc = sqlite3_step(check)) == SQLITE_ROW)
        if (verdict.empty()) verdict = reinterpret_cast<const char*>(sqlite3_column_text(check, 0));
    sqlite3_finalize(check);
    if (rc != SQLITE_DONE) return failed(rc);
    if (verdict != "ok") return {Verdict::Corrupt, "integrity check failed: " + verdict};

    // A database without the table is an empty store; one whose table lacks the columns is not.
    sqlite3_stmt* exists = nullptr;
    rc = sqlite3_prepare_v2(db, "SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = 'settings'", -1, &exists, nullptr);
    if (rc != SQLITE_OK) return failed(rc);
    rc = sqlite3_step(exists);
    sqlite3_finalize(exists);
    if (rc == SQLITE_DONE) return {};
    if (rc != SQLITE_ROW) return failed(rc);

    sqlite3_stmt* all = nullptr;
    rc = sqlite3_prepare_v2(db, "SELECT key, value FROM settings", -1, &all, nullptr);
    if (rc == SQLITE_ERROR) return {Verdict::Corrupt, std::string("not a settings table: ") + sqlite3_errmsg(db)};
    if (rc != SQLITE_OK) return failed(rc);
    while ((rc = sqlite3_step(all)) == SQLITE_ROW) {
        auto* key_text = reinterpret_cast<const char*>(sqlite3_column_text(all, 0));
        if (!key_text) continue;
        std::string key(key_text, sqlite3_column_bytes(all, 0));
        switch (sqlite3_column_type(all, 1)) {
            case SQLITE_INTEGER: {
                sqlite3_int64 v = sqlite3_column_int64(all, 1);
                if (v >= INT_MIN && v <= INT_MAX) values_[key] = static_cast<int>(v);
                break;
            }
            case SQLITE_FLOAT: values_[key] = static_cast<float>(sqlite3_column_double(all, 1)); break;
            case SQLITE_TEXT:
                values_[key] = std::string(reinterpret_cast<const char*>(sqlite3_column_text(all, 1)),
                                           sqlite3_column_bytes(all, 1));
                break;
            default: break;   // not a type this store writes; left in the file untouched
        }
    }
    sqlite3_finalize(all);
    if (rc != SQLITE_DONE) return failed(rc);
    return {};
}

std::string SqliteSettings::open_writer(bool create) {
    int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0);
    int rc = sqlite3_open_v2(file_.c_str(), &db_, flags, nullptr);
    if (rc != SQLITE_OK) return error_text(db_, rc);
    // A file the game may not write opens read-only without an error; it must not look writable.
    if (sqlite3_db_readonly(db_, "main") == 1) return "the file is read-only";
    sqlite3_busy_timeout(db_, static_cast<int>(options_.busy_timeout.count()));
    char* message = nullptr;
    if (sqlite3_exec(db_, kSetUp, nullptr, nullptr, &message) != SQLITE_OK) {
        std::string error = message ? message : sqlite3_errmsg(db_);
        sqlite3_free(message);
        return error;
    }
    if (sqlite3_prepare_v2(db_, kUpsert, -1, &upsert_, nullptr) != SQLITE_OK) return sqlite3_errmsg(db_);
    if (sqlite3_prepare_v2(db_, kRemove, -1, &remove_, nullptr) != SQLITE_OK) return sqlite3_errmsg(db_);
    return {};
}

void SqliteSettings::close() {
    sqlite3_finalize(upsert_);
    sqlite3_finalize(remove_);
    upsert_ = remove_ = nullptr;
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
}

bool SqliteSettings::move_aside(const std::string& reason) {
    std::filesystem::path target = with_suffix(file_, ".corrupt-" + engine::utc_file_stamp());
    for (int n = 1; std::filesystem::exists(target); ++n)
        target = with_suffix(file_, ".corrupt-" + engine::utc_file_stamp() + "-" + std::to_string(n));
    std::error_code ec;
    std::filesystem::rename(file_, target, ec);
    if (ec) {
        was_read_ = false;
        stop_saving("the settings store " + file_.string() + " could not be read (" + reason +
                    ") and could not be moved aside (" + ec.message() + "); this session starts with empty settings");
        return false;
    }
    // The journal files go with the database under the matching names, so the moved copy opens
    // as it was.
    std::string moved = target.string();
    for (const char* journal : {"-wal", "-shm"}) {
        std::filesystem::path from = with_suffix(file_, journal);
        if (std::filesystem::exists(from)) {
            std::filesystem::rename(from, with_suffix(target, journal), ec);
            moved += ", " + with_suffix(target, journal).string();
        }
    }
    log_warning("Settings store " + file_.string() + " could not be read (" + reason + "); moved it to " + moved +
                " and started with empty settings.");
    return true;
}

void SqliteSettings::stop_saving(std::string reason) {
    if (not_saved_.empty()) log_warning("Progress will not be saved: " + reason);
    not_saved_ = std::move(reason);
}

bool SqliteSettings::step(sqlite3_stmt* statement, std::string_view key, const std::optional<Value>& value) {
    sqlite3_bind_text(statement, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    if (value) {
        if (auto* i = std::get_if<int>(&*value)) sqlite3_bind_int(statement, 2, *i);
        else if (auto* f = std::get_if<float>(&*value)) sqlite3_bind_double(statement, 2, *f);
        else {
            const auto& s = std::get<std::string>(*value);
            sqlite3_bind_text(statement, 2, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
        }
    }
    int rc = sqlite3_step(statement);
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    return rc == SQLITE_DONE;
}

// Writes every pending change in one transaction; on failure nothing of it is kept and the
// changes stay pending.
bool SqliteSettings::flush() {
    if (pending_.empty() && !clear_pending_) return true;
    if (!db_) return false;
    // Once saving has failed, a retry does not wait for a lock again: the frame must go on.
    sqlite3_busy_timeout(db_, not_saved_.empty() ? static_cast<int>(options_.busy_timeout.count()) : 0);
    bool ok = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
    std::string what = "the stored settings could not be written";
    if (ok && clear_pending_) ok = sqlite3_exec(db_, "DELETE FROM settings", nullptr, nullptr, nullptr) == SQLITE_OK;
    for (auto it = pending_.begin(); ok && it != pending_.end(); ++it) {
        ok = step(it->second ? upsert_ : remove_, it->first, it->second);
        if (!ok) what = "stored setting '" + it->first + "' could not be written";
    }
    if (ok) ok = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    if (!ok) {
        std::string error = sqlite3_errmsg(db_);
        if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        stop_saving(what + " (" + error + ")");
        return false;
    }
    pending_.clear();
    clear_pending_ = false;
    if (!not_saved_.empty()) {
        not_saved_.clear();
        log_info("Progress is saved again.");
    }
    return true;
}

bool SqliteSettings::set(std::string_view key, Value value) {
    pending_.insert_or_assign(std::string(key), value);
    values_.insert_or_assign(std::string(key), std::move(value));
    return flush();
}

int SqliteSettings::get_int(std::string_view key, int fallback) const {
    auto it = values_.find(key);
    if (it == values_.end()) return fallback;
    auto* v = std::get_if<int>(&it->second);
    return v ? *v : fallback;
}

float SqliteSettings::get_float(std::string_view key, float fallback) const {
    auto it = values_.find(key);
    if (it == values_.end()) return fallback;
    auto* v = std::get_if<float>(&it->second);
    return v ? *v : fallback;
}

std::string SqliteSettings::get_string(std::string_view key, std::string_view fallback) const {
    auto it = values_.find(key);
    if (it == values_.end()) return std::string(fallback);
    auto* v = std::get_if<std::string>(&it->second);
    return v ? *v : std::string(fallback);
}

bool SqliteSettings::set_int(std::string_view key, int value) { return set(key, value); }
bool SqliteSettings::set_float(std::string_view key, float value) { return set(key, value); }
bool SqliteSettings::set_string(std::string_view key, std::string_view value) { return set(key, std::string(value)); }

bool SqliteSettings::has_key(std::string_view key) const { return values_.find(key) != values_.end(); }

bool SqliteSettings::delete_key(std::string_view key) {
    if (auto it = values_.find(key); it != values_.end()) values_.erase(it);
    pending_.insert_or_assign(std::string(key), std::nullopt);
    return flush();
}

bool SqliteSettings::delete_all() {
    values_.clear();
    pending_.clear();
    clear_pending_ = true;
    return flush();
}

void SqliteSettings::save() {
    if (!db_ && was_read_) {
        if (!open_writer(false).empty()) close();
    }
    if (!flush() || !db_) return;
    if (sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr) != SQLITE_OK)
        log_warning(std::string("Stored settings could not be checkpointed: ") + sqlite3_errmsg(db_));
}

}  // namespace engine
