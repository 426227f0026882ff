// Stored settings on SQLite: one file "settings.db" in the data directory, in WAL mode.
// Reads are served from an in-memory copy; a change returns true once it is committed.
//
// Opening never throws and never gives up a store it merely could not use:
// - a store SQLite reports as corrupt or not a database, or that fails its integrity check, or
//   whose settings table lacks the key and value columns (not a store the game wrote), is moved
//   aside to settings.db.corrupt-<timestamp> (with its -wal and -shm) and a fresh one starts;
//   so is a 0-byte file beside a non-empty -wal, which SQLite would open as empty and whose log
//   it would throw away;
// - a store locked by another program is waited for (the busy timeout), then left as it is: the
//   session runs on empty settings and writes nothing to it;
// - a store that cannot be read is left as it is, likewise;
// - a store that was read but cannot be written (read-only file or file system, full disk) keeps
//   serving what was read; changes stay pending and are retried (see platform/engine/settings.h);
// - a 0-byte file with no write-ahead log opens as an empty store, with a warning line.
// Each of these states is one "Progress will not be saved: ..." line and not_saved_reason().
// Pending changes are only ever written to a store whose values were read at open, so a session
// that started on nothing never overwrites a store it could not read.
#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <variant>

#include "platform/engine/settings.h"

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

struct SqliteSettingsOptions {
    // How long a store locked by another program is waited for, at open and for each write.
    std::chrono::milliseconds busy_timeout{5000};
};

class SqliteSettings : public StoredSettings {
public:
    explicit SqliteSettings(const std::filesystem::path& data_dir, SqliteSettingsOptions options = {});
    ~SqliteSettings() override;
    SqliteSettings(const SqliteSettings&) = delete;
    SqliteSettings& operator=(const SqliteSettings&) = delete;

    // All members: called on the main thread.
    int get_int(std::string_view key, int fallback = 0) const override;
    float get_float(std::string_view key, float fallback = 0) const override;
    std::string get_string(std::string_view key, std::string_view fallback = {}) const override;
    bool set_int(std::string_view key, int value) override;
    bool set_float(std::string_view key, float value) override;
    bool set_string(std::string_view key, std::string_view value) override;
    bool has_key(std::string_view key) const override;
    bool delete_key(std::string_view key) override;
    bool delete_all() override;
    // Retries pending changes (reopening a store that could not be written at open), then
    // checkpoints the write-ahead log into the database file.
    void save() override;
    std::string not_saved_reason() const override { return not_saved_; }

    const std::filesystem::path& file() const { return file_; }

    using Value = std::variant<int, float, std::string>;
    // Every value as reads see it now, by key (a session recorder notes what a session began on).
    const std::map<std::string, Value, std::less<>>& values() const { return values_; }

private:
    enum class Verdict { Ok, Corrupt, Locked, Unreadable };
    struct Outcome {
        Verdict verdict = Verdict::Ok;
        std::string error;
    };

    Outcome read_existing();
    Outcome read_with(sqlite3* db);
    std::string open_writer(bool create);
    void close();
    bool move_aside(const std::string& reason);
    bool flush();
    bool step(sqlite3_stmt* statement, std::string_view key, const std::optional<Value>& value);
    bool set(std::string_view key, Value value);
    void stop_saving(std::string reason);

    std::filesystem::path file_;
    SqliteSettingsOptions options_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
    sqlite3_stmt* remove_ = nullptr;
    std::map<std::string, Value, std::less<>> values_;
    // Changes not yet durable: a value, or nullopt for a deletion; clear_pending_ deletes every
    // row first.
    std::map<std::string, std::optional<Value>, std::less<>> pending_;
    bool clear_pending_ = false;
    bool was_read_ = true;   // the values came from the store (or there was none)
    std::string not_saved_;
};

}  // namespace engine
