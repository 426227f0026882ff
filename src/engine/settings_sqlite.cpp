#include "engine/settings_sqlite.h"

#include <sqlite3.h>

#include <chrono>
#include <climits>
#include <ctime>
#include <stdexcept>
#include <system_error>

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

std::string timestamp_now() {
    std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
    return text;
}

std::filesystem::path with_suffix(const std::filesystem::path& file, const std::string& suffix) {
    return file.string() + suffix;
}

}  // namespace

SqliteSettings::SqliteSettings(const std::filesystem::path& data_dir) : file_(data_dir / "settings.db") {
    std::string error = try_open();
    if (error.empty()) return;
    close();
    move_aside(error);
    error = try_open();
    if (!error.empty()) {
        close();
        throw std::runtime_error("cannot create the settings store " + file_.string() + ": " + error);
    }
}

SqliteSettings::~SqliteSettings() { close(); }

std::string SqliteSettings::try_open() {
    values_.clear();
    // A store that exists is checked and read on a read-only connection first: SQLite resets a
    // journal it cannot use when it writes, and a store that is moved aside must keep it as found.
    if (std::filesystem::exists(file_)) {
        if (sqlite3_open_v2(file_.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
            return db_ ? sqlite3_errmsg(db_) : "out of memory";
        std::string error = check_and_load();
        close();
        if (!error.empty()) return error;
    }
    if (sqlite3_open_v2(file_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
        return db_ ? sqlite3_errmsg(db_) : "out of memory";
    // A store that another process holds is waited for briefly rather than taken for corrupt.
    sqlite3_busy_timeout(db_, 2000);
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

std::string SqliteSettings::check_and_load() {
    sqlite3_busy_timeout(db_, 2000);
    sqlite3_stmt* check = nullptr;
    if (sqlite3_prepare_v2(db_, "PRAGMA quick_check", -1, &check, nullptr) != SQLITE_OK) return sqlite3_errmsg(db_);
    std::string verdict;
    int rc = 0;
    while ((rc = sqlite3_step(check)) == SQLITE_ROW)
        if (verdict.empty()) verdict = reinterpret_cast<const char*>(sqlite3_column_text(check, 0));
    sqlite3_finalize(check);
    if (rc != SQLITE_DONE) return sqlite3_errmsg(db_);
    if (verdict != "ok") return "integrity check failed: " + verdict;

    // A database without the table is an empty store; one whose table lacks the columns is not.
    sqlite3_stmt* exists = nullptr;
    sqlite3_prepare_v2(db_, "SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = 'settings'", -1, &exists, nullptr);
    bool has_table = sqlite3_step(exists) == SQLITE_ROW;
    sqlite3_finalize(exists);
    if (!has_table) return {};

    sqlite3_stmt* all = nullptr;
    if (sqlite3_prepare_v2(db_, "SELECT key, value FROM settings", -1, &all, nullptr) != SQLITE_OK)
        return sqlite3_errmsg(db_);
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
    if (rc != SQLITE_DONE) return sqlite3_errmsg(db_);
    return {};
}

void SqliteSettings::close() {
    sqlite3_finalize(upsert_);
    sqlite3_finalize(remove_);
    upsert_ = remove_ = nullptr;
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
}

void SqliteSettings::move_aside(const std::string& reason) {
    std::filesystem::path target = with_suffix(file_, ".corrupt-" + timestamp_now());
    for (int n = 1; std::filesystem::exists(target); ++n)
        target = with_suffix(file_, ".corrupt-" + timestamp_now() + "-" + std::to_string(n));
    std::error_code ec;
    std::filesystem::rename(file_, target, ec);
    if (ec) throw std::runtime_error("cannot move the unreadable settings store " + file_.string() + " aside: " + ec.message());
    // The journal files go with the database under the matching names, so the moved copy opens
    // as it was.
    for (const char* journal : {"-wal", "-shm"}) {
        std::filesystem::path from = with_suffix(file_, journal);
        if (std::filesystem::exists(from)) std::filesystem::rename(from, with_suffix(target, journal), ec);
    }
    log_warning("Settings store " + file_.string() + " could not be read (" + reason +
                "); moved it to " + target.string() + " and started with empty settings.");
}

void SqliteSettings::write(std::string_view key, const Value& value) {
    sqlite3_bind_text(upsert_, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    if (auto* i = std::get_if<int>(&value)) sqlite3_bind_int(upsert_, 2, *i);
    else if (auto* f = std::get_if<float>(&value)) sqlite3_bind_double(upsert_, 2, *f);
    else {
        const auto& s = std::get<std::string>(value);
        sqlite3_bind_text(upsert_, 2, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
    }
    int rc = sqlite3_step(upsert_);
    sqlite3_reset(upsert_);
    sqlite3_clear_bindings(upsert_);
    if (rc != SQLITE_DONE) log_error("Stored setting '" + std::string(key) + "' could not be written: " + sqlite3_errmsg(db_));
}

void SqliteSettings::set(std::string_view key, Value value) {
    write(key, value);
    auto it = values_.find(key);
    if (it == values_.end()) values_.emplace(std::string(key), std::move(value));
    else it->second = std::move(value);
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

void SqliteSettings::set_int(std::string_view key, int value) { set(key, value); }
void SqliteSettings::set_float(std::string_view key, float value) { set(key, value); }
void SqliteSettings::set_string(std::string_view key, std::string_view value) { set(key, std::string(value)); }

bool SqliteSettings::has_key(std::string_view key) const { return values_.find(key) != values_.end(); }

void SqliteSettings::delete_key(std::string_view key) {
    sqlite3_bind_text(remove_, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    int rc = sqlite3_step(remove_);
    sqlite3_reset(remove_);
    sqlite3_clear_bindings(remove_);
    if (rc != SQLITE_DONE) log_error("Stored setting '" + std::string(key) + "' could not be deleted: " + sqlite3_errmsg(db_));
    auto it = values_.find(key);
    if (it != values_.end()) values_.erase(it);
}

void SqliteSettings::delete_all() {
    if (sqlite3_exec(db_, "DELETE FROM settings", nullptr, nullptr, nullptr) != SQLITE_OK)
        log_error(std::string("Stored settings could not be deleted: ") + sqlite3_errmsg(db_));
    values_.clear();
}

void SqliteSettings::save() {
    if (sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr) != SQLITE_OK)
        log_warning(std::string("Stored settings could not be checkpointed: ") + sqlite3_errmsg(db_));
}

}  // namespace engine
