// Edited chunks on disk: one SQLite file (WAL, synchronous=FULL), one row per chunk holding its
// newest record. The main thread hands records over; a writer thread commits everything handed
// over since its last commit in one transaction, so a burst of edits costs one fsync. Records
// stay readable from memory until they are committed, so a chunk unloaded right after an edit
// comes back as it was left.
//
// The rules of the settings store: a file that SQLite reports corrupt (or that fails its
// integrity check) is moved aside, kept for inspection, and a fresh one started; any other
// failure (no such folder, no permission, disk full) leaves the file as it is, keeps every
// record in memory for the run and says why in error().
#pragma once

#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/world/types.h"

struct sqlite3;

namespace world {

class ChunkStore {
public:
    // An empty path keeps records in memory only; every hand-over then counts as saved.
    explicit ChunkStore(std::string path);
    // Commits what was handed over, then stops the writer.
    ~ChunkStore();
    ChunkStore(const ChunkStore&) = delete;
    ChunkStore& operator=(const ChunkStore&) = delete;

    // Main thread: the newest records of the chunks edited since the last call, which together
    // cover every edit up to `serial`. Serials handed over never go down.
    void save(std::vector<std::pair<Int3, std::string>> records, uint64_t serial);
    // Any thread: the newest record of a chunk, handed over or on disk.
    std::optional<std::string> load(Int3 chunk);
    // Every edit up to this serial is durable.
    uint64_t saved() const;
    // Blocks until saved() reaches serial, or the store has failed.
    void wait_saved(uint64_t serial);
    std::string error() const;
    // A log line for the moved-aside file, once; empty otherwise.
    std::string take_notice();

private:
    using Key = std::tuple<int32_t, int32_t, int32_t>;
    struct Pending {
        std::string record;
        uint64_t serial = 0;
    };
    std::string open();
    void close();
    void run();
    bool commit(const std::map<Key, Pending>& batch, std::string& error);

    std::string path_;
    sqlite3* writer_db_ = nullptr;
    sqlite3* reader_db_ = nullptr;
    std::mutex reader_mutex_;

    mutable std::mutex mutex_;
    std::condition_variable work_;
    std::condition_variable saved_cv_;
    std::map<Key, Pending> pending_;   // handed over, not yet committed (all records without a file)
    uint64_t handed_ = 0;
    uint64_t saved_ = 0;
    bool failed_ = false;
    bool stopping_ = false;
    std::string error_;
    std::string notice_;
    std::thread writer_;
};

}  // namespace world
