// Edited chunks on disk: one SQLite file (WAL, synchronous=FULL), one row per chunk holding its
// newest record. The main thread hands records over; a writer thread commits everything handed
// over since its last commit in one transaction, so a burst of edits costs one fsync. Records
// stay readable from memory until they are committed, so a chunk unloaded right after an edit
// comes back as it was left.
//
// The rules of the settings store:
// - a file that SQLite reports corrupt (or that fails its integrity check), or a 0-byte file
//   beside a non-empty write-ahead log, is moved aside with its -wal and -shm, kept for
//   inspection, and a fresh one started;
// - a store that cannot be read at open (locked, no permission) is left as it is: edits are kept
//   in memory for the run and never written over chunks that could not be read;
// - a store that cannot be written (locked by another program, disk full, read-only file or
//   folder, no such folder) keeps every record pending in memory, and the writer retries with a
//   growing pause until the commit goes through; error() says why meanwhile.
// Closing commits what is pending (retrying for a bounded time), then checkpoints the log into
// the database file, so the file alone holds every edit.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/world/types.h"

struct sqlite3;
struct sqlite3_stmt;

namespace world {

class ChunkStore {
public:
    // An empty path keeps records in memory only; every hand-over then counts as saved.
    explicit ChunkStore(std::string path);
    ~ChunkStore();
    ChunkStore(const ChunkStore&) = delete;
    ChunkStore& operator=(const ChunkStore&) = delete;

    // Main thread: the newest records of the chunks edited since the last call, which together
    // cover every edit up to `serial`. Serials handed over never go down.
    void save(std::vector<std::pair<Int3, std::string>> records, uint64_t serial);
    // Main thread: a record load() answered that the world could not decode; it is moved out of
    // the chunks (to the table refused_chunks, with the reason) at the next commit.
    void refuse(Int3 chunk, std::string reason);
    // Any thread: the newest record of a chunk, handed over or on disk. A read that fails is
    // retried for a few seconds; when it keeps failing the store is written no more for the run
    // (see error()), so a chunk generated in its place never overwrites its record.
    std::optional<std::string> load(Int3 chunk);
    // Every edit up to this serial is durable.
    uint64_t saved() const;
    // Blocks until saved() reaches serial, or a commit has failed (see error()).
    void wait_saved(uint64_t serial);
    // Blocks until saved() reaches serial, for at most `bound` (not at all for a store that is
    // never written); answers whether it did.
    bool wait_saved_for(uint64_t serial, std::chrono::milliseconds bound);
    // Empty while edits are being saved; else why they are kept in memory.
    std::string error() const;
    // Once per failure: its reason, when edits stopped being saved; else empty.
    std::string take_failure();
    // Once per recovery: the serial the first commit after a failure made durable; else 0.
    uint64_t take_recovered();
    // A log line for the moved-aside file, once; empty otherwise.
    std::string take_notice();
    // Commits what is pending (retrying for a bounded time), checkpoints and closes the file.
    // Answers a line saying what could not be saved, or empty when everything was.
    std::string close();

private:
    using Key = std::tuple<int32_t, int32_t, int32_t>;
    struct Pending {
        std::string record;
        uint64_t serial = 0;
    };
    void open();
    bool move_aside(const std::string& reason);
    bool open_writer(std::string& error);
    bool read(Int3 chunk, std::optional<std::string>& record, std::string& error);
    void close_connections();
    void fail(std::string reason);
    void run();
    bool commit(const std::map<Key, Pending>& batch, const std::map<Key, std::string>& refused, std::string& error);

    std::string path_;
    sqlite3* writer_db_ = nullptr;   // the writer thread's (opened again after a failed open)
    sqlite3* reader_db_ = nullptr;   // opened at the first load that finds the file
    sqlite3_stmt* select_ = nullptr;   // the reader's look-up, prepared once
    // Every chunk with a record in the file: those there when the reader opened and those handed
    // over since (no other program writes the file while the game holds its data directory), so
    // a chunk that was never stored is answered without a read.
    std::set<Key> stored_;
    std::mutex reader_mutex_;   // the reader, its statement and stored_

    mutable std::mutex mutex_;
    std::condition_variable work_;
    std::condition_variable saved_cv_;
    std::map<Key, Pending> pending_;   // handed over, not yet committed (all records without a file)
    std::map<Key, std::string> refused_;   // records to move aside, with why
    uint64_t handed_ = 0;
    uint64_t saved_ = 0;
    uint64_t recovered_ = 0;
    bool writable_ = true;   // false: the file could not be read at open, so nothing is written to it
    bool stopping_ = false;
    bool closed_ = false;
    std::string error_;
    std::string failure_;   // not yet taken by take_failure()
    std::string notice_;
    std::thread writer_;
};

}  // namespace world
