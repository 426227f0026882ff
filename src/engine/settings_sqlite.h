// Stored settings on SQLite: one file "settings.db" in the data directory, in WAL mode.
// Reads are served from an in-memory copy; every set or delete is committed before it returns.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <variant>

#include "platform/engine/settings.h"

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

class SqliteSettings : public StoredSettings {
public:
    // Opens (or creates) data_dir/settings.db. A store that cannot be read is moved aside to
    // settings.db.corrupt-<timestamp> (with its -wal and -shm) and a fresh one is started.
    // Throws std::runtime_error when not even a fresh store can be created there.
    explicit SqliteSettings(const std::filesystem::path& data_dir);
    ~SqliteSettings() override;
    SqliteSettings(const SqliteSettings&) = delete;
    SqliteSettings& operator=(const SqliteSettings&) = delete;

    // All members: called on the main thread.
    int get_int(std::string_view key, int fallback = 0) const override;
    float get_float(std::string_view key, float fallback = 0) const override;
    std::string get_string(std::string_view key, std::string_view fallback = {}) const override;
    void set_int(std::string_view key, int value) override;
    void set_float(std::string_view key, float value) override;
    void set_string(std::string_view key, std::string_view value) override;
    bool has_key(std::string_view key) const override;
    void delete_key(std::string_view key) override;
    void delete_all() override;
    // Checkpoints the write-ahead log into the database file.
    void save() override;

    const std::filesystem::path& file() const { return file_; }

private:
    using Value = std::variant<int, float, std::string>;

    // Opens the file and loads every row; returns an error text instead of throwing.
    std::string try_open();
    // Checks the open file's integrity and table, and reads every row into values_.
    std::string check_and_load();
    void close();
    void move_aside(const std::string& reason);
    void write(std::string_view key, const Value& value);
    void set(std::string_view key, Value value);

    std::filesystem::path file_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
    sqlite3_stmt* remove_ = nullptr;
    std::map<std::string, Value, std::less<>> values_;
};

}  // namespace engine
