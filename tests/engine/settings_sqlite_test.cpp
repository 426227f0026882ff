/*
 * Exercises a key-value store kept in an SQLite database, settings.db, first in ordinary use and
 * then against kills, damaged files, full or read-only disks and foreign locks. A check usually
 * goes through two stores on one folder: the first writes, and a second, opened after it or beside
 * it, shows what reached the disk and not just the first one's memory. The fault tests also tell
 * the two apart, since a refused write returns false yet stays readable in its session. Log lines
 * are counted as well as read, so a capture has to start just before the store whose messages
 * matter.
 */
#include "engine/settings_sqlite.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <algorithm>
#include <fstream>
#include <functional>
#include <memory>
#include <vector>

#include "engine/log_sinks.h"
#include "support/captured_log.h"
#include "support/small_disk.h"
#include "support/temp_dir.h"

namespace {

using engine::SqliteSettings;
using namespace std::chrono_literals;

// Directory iteration has no fixed order, so the names are sorted to let two listings be compared
// with ==. Sub-folders are named but not entered.
std::vector<std::string> names_in(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    for (auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}


// GoogleTest builds a new fixture for each test, so no test sees another's folder. Calling open()
// twice in one test gives two stores on the same files, which is how reopening is tested.
class SqliteSettingsTest : public ::testing::Test {
protected:
    TempDir dir;
    std::unique_ptr<SqliteSettings> open() { return std::make_unique<SqliteSettings>(dir.path()); }
};

// The inner block destroys the first store before the second opens, so the later reads can only be
// answered from disk.
TEST_F(SqliteSettingsTest, EachTypeRoundTripsAndSurvivesReopening) {
    {
        auto store = open();
        store->set_int("Coins", -250);
        store->set_float("volume", 0.75f);
        store->set_string("sign_up_time", "12/22/2026 9:28:56 PM");
        // The quote and semicolon would end an SQL string early if the key were pasted into the
        // statement text. The key reads back only if it travels as data.
        store->set_string("it's; DROP TABLE settings;--", "quoted");
        store->set_float("whole", 2.0f);
        EXPECT_EQ(store->get_int("Coins"), -250);
        EXPECT_FLOAT_EQ(store->get_float("volume"), 0.75f);
    }
    auto store = open();
    EXPECT_EQ(store->get_int("Coins"), -250);
    EXPECT_FLOAT_EQ(store->get_float("volume"), 0.75f);
    EXPECT_EQ(store->get_string("sign_up_time"), "12/22/2026 9:28:56 PM");
    EXPECT_EQ(store->get_string("it's; DROP TABLE settings;--"), "quoted");
    // A float that happens to be whole stays a float.
    EXPECT_FLOAT_EQ(store->get_float("whole"), 2.0f);
    // Reading the float 2.0 as an int has to give the fallback -1. Getting 2 here would mean the
    // stored type was lost on the way to disk.
    EXPECT_EQ(store->get_int("whole", -1), -1);
}

TEST_F(SqliteSettingsTest, AbsentOrOtherTypedKeysReadTheFallback) {
    auto store = open();
    store->set_string("name", "x");
    EXPECT_EQ(store->get_int("missing"), 0);
    EXPECT_EQ(store->get_int("missing", 7), 7);
    EXPECT_FLOAT_EQ(store->get_float("missing", 1.5f), 1.5f);
    EXPECT_EQ(store->get_string("missing", "none"), "none");
    EXPECT_EQ(store->get_int("name", 3), 3);
}

// Key a goes from int to text, b is deleted and c is left alone, so the reopened store shows that
// an overwrite or delete touches just its own key. The second block does the same for delete_all,
// with a third store as witness.
TEST_F(SqliteSettingsTest, OverwriteChangesTypeAndDeletesAreDurable) {
    {
        auto store = open();
        store->set_int("a", 1);
        store->set_int("b", 2);
        store->set_int("c", 3);
        store->set_string("a", "now text");
        store->delete_key("b");
        EXPECT_FALSE(store->has_key("b"));
        EXPECT_TRUE(store->has_key("c"));
    }
    {
        auto store = open();
        EXPECT_EQ(store->get_string("a"), "now text");
        EXPECT_FALSE(store->has_key("b"));
        EXPECT_EQ(store->get_int("c"), 3);
        store->delete_all();
        EXPECT_FALSE(store->has_key("a"));
    }
    auto store = open();
    EXPECT_FALSE(store->has_key("a"));
    EXPECT_FALSE(store->has_key("c"));
}

// The store has to stay open here, because SQLite removes the -wal file when the last connection
// closes normally. A size of 0 needs a checkpoint that truncates the log, as a passive one copies
// the pages but leaves the file at its length.
TEST_F(SqliteSettingsTest, SaveCheckpointsTheLogIntoTheDatabaseFile) {
    auto store = open();
    for (int i = 0; i < 50; ++i) store->set_int("k" + std::to_string(i), i);
    EXPECT_GT(std::filesystem::file_size(dir / "settings.db-wal"), 0u);
    store->save();
    EXPECT_EQ(std::filesystem::file_size(dir / "settings.db-wal"), 0u);
}

// A child acknowledges each write through a pipe once the call has returned, and is killed
// mid-stream; every acknowledged value must be there when the store is opened again.
TEST_F(SqliteSettingsTest, AcknowledgedWritesSurviveSigkill) {
    int ack[2];
    ASSERT_EQ(pipe(ack), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(ack[0]);
        SqliteSettings store(dir.path());
        for (int i = 0;; ++i) {
            store.set_int("int" + std::to_string(i), i);
            store.set_string("text" + std::to_string(i), "value " + std::to_string(i));
            // The number goes out only after both set calls have returned, so reading i from the
            // pipe vouches for int i and text i together. _exit leaves without running the test
            // program's own exit handlers in the child.
            if (write(ack[1], &i, sizeof i) != sizeof i) _exit(1);
        }
    }
    // The parent must give up its copy of the write end. Otherwise the draining loop below would
    // never see end of file after the child's death and would hang.
    close(ack[1]);
    int last = -1, got = 0;
    while (last < 100 && read(ack[0], &got, sizeof got) == sizeof got) last = got;
    // SIGKILL cannot be caught, so the child's store gets no destructor and no closing checkpoint.
    // Acknowledgements may still sit in the pipe at this point, and reading on to end of file
    // makes last the highest one sent.
    kill(child, SIGKILL);
    while (read(ack[0], &got, sizeof got) == sizeof got) last = got;
    close(ack[0]);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_GE(last, 100);

    SqliteSettings store(dir.path());
    // The range includes last. The child may have stored more before it died, but nothing was
    // promised for those keys, so they are not checked.
    for (int i = 0; i <= last; ++i) {
        ASSERT_EQ(store.get_int("int" + std::to_string(i), -1), i);
        ASSERT_EQ(store.get_string("text" + std::to_string(i)), "value " + std::to_string(i));
    }
}

// A failed ASSERT returns from this helper only, not from the test that called it, and it needs
// the function to return void.
void make_database(const std::filesystem::path& file, const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}

// Builds a real store, then overwrites bytes 4096 to 8191, which is the second page at SQLite's
// default page size. The first page, with the file header and schema, stays intact, so the damage
// is not visible from the header. The 400 values of 40 bytes make 16,000 bytes, too much for one
// page, and save() puts them in the main file before it is damaged.
void damage_page_two(const std::filesystem::path& file) {
    {
        SqliteSettings store(file.parent_path());
        for (int i = 0; i < 400; ++i) store.set_string("key" + std::to_string(i), std::string(40, 'v'));
        store.save();
    }
    // Opening with in and out together keeps the existing bytes, whereas out alone would truncate
    // the file.
    std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(4096);
    std::string garbage(4096, '\xA5');
    f.write(garbage.data(), garbage.size());
}

// One way to spoil a store: make receives the path settings.db should have and leaves a bad file
// there. GoogleTest uses name as part of the test's name, so it may hold only letters, digits and
// underscores.
struct CorruptCase {
    const char* name;
    std::function<void(const std::filesystem::path&)> make;
};

class CorruptStoreTest : public ::testing::TestWithParam<CorruptCase> {};

TEST_P(CorruptStoreTest, IsMovedAsideWithItsJournalsAndAFreshStoreStarts) {
    TempDir dir;
    std::filesystem::path file = dir / "settings.db";
    GetParam().make(file);
    std::string original = read_file(file);
    // Written after make, since a store or connection closing normally there would have removed a
    // journal of this name.
    write_file(dir / "settings.db-wal", "stale journal");

    // The sink is attached for the constructor alone, so the single entry expected below must come
    // from opening the bad store and not from the later writes or the second store.
    auto capture = std::make_shared<engine::CaptureSink>();
    engine::add_log_sink(capture);
    auto store = std::make_unique<SqliteSettings>(dir.path());
    engine::remove_log_sink(capture);

    // The BadPage case did write key1, so its absence shows that no old rows were carried into the
    // fresh store.
    EXPECT_FALSE(store->has_key("key1"));
    EXPECT_TRUE(store->set_int("Coins", 100));
    EXPECT_EQ(SqliteSettings(dir.path()).get_int("Coins"), 100);

    std::filesystem::path moved;
    for (auto& entry : std::filesystem::directory_iterator(dir.path())) {
        std::string name = entry.path().filename().string();
        // The moved journals share the prefix, so the suffixes are what single out the database
        // itself. Its journal is then expected at the same name plus -wal, the pairing SQLite
        // looks for.
        if (name.starts_with("settings.db.corrupt-") && !name.ends_with("-wal") && !name.ends_with("-shm"))
            moved = entry.path();
    }
    ASSERT_FALSE(moved.empty());
    EXPECT_EQ(read_file(moved), original);
    EXPECT_EQ(read_file(moved.string() + "-wal"), "stale journal");

    auto entries = capture->entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].level, engine::LogLevel::Warning);
    EXPECT_NE(entries[0].message.find(file.string()), std::string::npos);
    EXPECT_NE(entries[0].message.find(moved.string()), std::string::npos);
}

// The cases fail at different depths: bytes that are no database at all, a valid database whose
// settings table has the wrong columns, and a correct schema over a ruined page.
INSTANTIATE_TEST_SUITE_P(
    Cases, CorruptStoreTest,
    ::testing::Values(
        CorruptCase{"NotADatabase", [](const auto& f) { write_file(f, std::string(8192, 'x')); }},
        CorruptCase{"BadSchema", [](const auto& f) { make_database(f, "CREATE TABLE settings (name, number);"); }},
        CorruptCase{"BadPage", damage_page_two}),
    [](const auto& info) { return std::string(info.param.name); });

// On a full disk a write is refused, not reported as stored: set returns false, the session
// keeps the value, the store says why progress is not saved (once in the log), and every write
// it did acknowledge is there after a restart. Once there is room, the pending values go in.
TEST(StoredSettingsFaultTest, FullDiskNeverReportsAFailedWriteAsStored) {
    SmallDisk disk("512k");
    if (!disk.skipped().empty()) GTEST_SKIP() << disk.skipped();
    Captured log;
    int last_acknowledged = -1, refused = 0;
    {
        SqliteSettings store(disk.path());
        // Stored while there is still room, so the checks below have at least one acknowledged
        // value to hold the store to.
        ASSERT_TRUE(store.set_int("Coins", 0));
        last_acknowledged = 0;
        disk.fill();
        for (int coins = 1; coins <= 120; ++coins) {
            bool coins_stored = store.set_int("Coins", coins);
            bool note_stored = store.set_string("note" + std::to_string(coins), std::string(500, 'n'));
            if (coins_stored) last_acknowledged = coins;
            refused += !coins_stored + !note_stored;
        }
        EXPECT_GT(refused, 0);
        EXPECT_EQ(store.get_int("Coins"), 120);
        EXPECT_NE(store.not_saved_reason(), "");
        auto warnings = log.lines(engine::LogLevel::Warning);
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_TRUE(warnings[0].starts_with("Progress will not be saved: ")) << warnings[0];
        // What a restart would find now: at least every acknowledged write.
        const int durable = SqliteSettings(disk.path()).get_int("Coins", -1);
        // Not an equality, because a refused Coins value stays pending and may go in with a later
        // note. It must still fall short of 120, or the last refusal was not a real one.
        EXPECT_GE(durable, last_acknowledged);
        EXPECT_LT(durable, 120);

        // No new set is needed after space returns: save() alone has to write what is pending,
        // clear the reason and log the recovery once.
        disk.free();
        store.save();
        EXPECT_EQ(store.not_saved_reason(), "");
        EXPECT_EQ(log.lines(engine::LogLevel::Info), std::vector<std::string>{"Progress is saved again."});
    }
    SqliteSettings reopened(disk.path());
    EXPECT_EQ(reopened.get_int("Coins", -1), 120);
    EXPECT_GE(last_acknowledged, 0);
    for (int coins = 1; coins <= 120; ++coins) ASSERT_TRUE(reopened.has_key("note" + std::to_string(coins))) << coins;
}

TEST(StoredSettingsFaultTest, FullDiskAtStartRunsOnTheStoredValues) {
    SmallDisk disk("256k");
    if (!disk.skipped().empty()) GTEST_SKIP() << disk.skipped();
    // The temporary store is gone at the end of this statement, so 5000 is on disk before the
    // space runs out.
    SqliteSettings(disk.path()).set_int("Coins", 5000);
    disk.fill();
    Captured log;
    SqliteSettings store(disk.path());
    EXPECT_EQ(store.get_int("Coins"), 5000);
    EXPECT_FALSE(store.set_string("big", std::string(100000, 'b')));
    EXPECT_NE(store.not_saved_reason(), "");
    // A full disk must not be mistaken for a damaged file, which would show as a renamed store.
    for (const auto& name : names_in(disk.path())) EXPECT_EQ(name.find("corrupt"), std::string::npos) << name;
}

// A store the game may read but not write: the values are served, nothing is renamed or
// deleted, one line says progress will not be saved, and writes report that they were not.
TEST(StoredSettingsFaultTest, ReadOnlyStoreRunsOnWhatItRead) {
    struct Case {
        const char* name;
        std::function<bool(SmallDisk&, const std::filesystem::path& dir)> make_read_only;
    };
    const Case cases[] = {
        {"read-only file system", [](SmallDisk& disk, const auto&) { return disk.make_read_only(); }},
        {"read-only file and folder",
         [](SmallDisk&, const auto& dir) {
             std::filesystem::permissions(dir / "settings.db", std::filesystem::perms::owner_read);
             // Without write permission on the folder nothing in it can be created, renamed or
             // deleted, journals included. Execute permission stays so that the files can still be
             // reached.
             std::filesystem::permissions(dir, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
             return ::geteuid() != 0;   // root writes regardless of permissions
         }},
    };
    int ran = 0;
    for (const auto& c : cases) {
        SmallDisk disk("1m");
        TempDir plain;
        // When no small disk can be had, a plain temporary folder stands in, which is enough for
        // the permissions case.
        const std::filesystem::path dir = disk.skipped().empty() ? disk.path() : plain.path();
        SqliteSettings(dir).set_int("Coins", 5000);
        if (!c.make_read_only(disk, dir)) continue;
        ++ran;
        const auto before = names_in(dir);
        Captured log;
        {
            SqliteSettings store(dir);
            EXPECT_EQ(store.get_int("Coins"), 5000) << c.name;
            EXPECT_FALSE(store.set_int("Coins", 5100)) << c.name;
            EXPECT_EQ(store.get_int("Coins"), 5100) << c.name;
            EXPECT_NE(store.not_saved_reason(), "") << c.name;
            // Saving with 5100 still pending must not add a second warning; the count below covers
            // this call too.
            store.save();
        }
        auto warnings = log.lines(engine::LogLevel::Warning);
        ASSERT_EQ(warnings.size(), 1u) << c.name;
        EXPECT_TRUE(warnings[0].starts_with("Progress will not be saved: the settings store " + (dir / "settings.db").string() +
                                            " cannot be written"))
            << warnings[0];
        EXPECT_EQ(names_in(dir), before) << c.name;
        EXPECT_EQ(SqliteSettings(dir).get_int("Coins"), 5000) << c.name;
        // Gives the owner the folder back so that it can be cleaned up. On a read-only file system
        // this fails, and the error_code overload keeps that from throwing.
        std::error_code ec;
        std::filesystem::permissions(dir, std::filesystem::perms::owner_all, ec);
    }
    if (ran == 0) GTEST_SKIP() << "no read-only case can be made here (root without mount)";
}

// Another program holding the store for longer than the busy timeout does not make it corrupt:
// it is left as it is, and the values are all there once the lock is gone.
TEST(StoredSettingsFaultTest, LockedStoreIsWaitedForAndNeverMovedAside) {
    TempDir dir;
    SqliteSettings(dir.path()).set_int("Coins", 5000);
    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open((dir / "settings.db").c_str(), &holder), SQLITE_OK);
    // In write-ahead log mode BEGIN EXCLUSIVE still lets readers in, so the exclusive locking mode
    // is what shuts other connections out. It has to be set before this connection first touches
    // the database.
    ASSERT_EQ(sqlite3_exec(holder, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; UPDATE settings SET value = value;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    {
        Captured log;
        SqliteSettings store(dir.path(), {100ms});
        EXPECT_NE(store.not_saved_reason().find("is locked by another program"), std::string::npos) << store.not_saved_reason();
        // The refused 0 is pending only in this store, which is destroyed while the lock is still
        // held. That is why 5000 is expected once the holder is gone.
        EXPECT_FALSE(store.set_int("Coins", 0));
        EXPECT_EQ(log.lines(engine::LogLevel::Warning).size(), 1u);
    }
    sqlite3_exec(holder, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(holder);
    for (const auto& name : names_in(dir.path())) EXPECT_EQ(name.find("corrupt"), std::string::npos) << name;
    SqliteSettings store(dir.path());
    EXPECT_EQ(store.get_int("Coins"), 5000);
    EXPECT_EQ(store.not_saved_reason(), "");
}

// A writer that holds the lock only while the game writes: the write waits for it, or is kept
// pending and goes in with the next one.
TEST(StoredSettingsFaultTest, WriteDuringAForeignTransactionIsRetried) {
    TempDir dir;
    SqliteSettings store(dir.path(), {50ms});
    ASSERT_TRUE(store.set_int("Coins", 1));
    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open((dir / "settings.db").c_str(), &holder), SQLITE_OK);
    // Takes the write lock but leaves readers alone, so the set below fails on its 50 ms timeout.
    ASSERT_EQ(sqlite3_exec(holder, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_FALSE(store.set_int("Coins", 2));
    EXPECT_EQ(store.get_int("Coins"), 2);
    sqlite3_exec(holder, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(holder);
    // Storing Gems must also carry the pending Coins value 2, which the reopened store then reads
    // from disk.
    EXPECT_TRUE(store.set_int("Gems", 3));
    EXPECT_EQ(store.not_saved_reason(), "");
    SqliteSettings reopened(dir.path());
    EXPECT_EQ(reopened.get_int("Coins"), 2);
    EXPECT_EQ(reopened.get_int("Gems"), 3);
}

TEST(StoredSettingsFaultTest, EmptyFileOpensAsAnEmptyStoreAndSaysSo) {
    TempDir dir;
    write_file(dir / "settings.db", "");
    Captured log;
    SqliteSettings store(dir.path());
    // Comparing the whole list pins the number of warnings as well as the text.
    EXPECT_EQ(log.lines(engine::LogLevel::Warning),
              std::vector<std::string>{"Settings store " + (dir / "settings.db").string() +
                                       " is empty (0 bytes): it is not a store the game wrote, or the game wrote nothing yet."});
    EXPECT_TRUE(store.set_int("Coins", 1));
    EXPECT_EQ(SqliteSettings(dir.path()).get_int("Coins"), 1);
}

// A game killed after storing Coins 5555, then its settings.db emptied: SQLite would take the
// 0-byte file for an empty store and drop the write-ahead log that holds the value. The pair is
// moved aside as found, with a line naming both files, and a fresh store starts.
TEST(StoredSettingsFaultTest, EmptyFileBesideAWriteAheadLogIsMovedAsideWithIt) {
    TempDir dir;
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        SqliteSettings store(dir.path());
        if (!store.set_int("Coins", 5555)) _exit(3);
        // Dying by signal leaves the log in place, where a normal close would have merged and
        // removed it. The exit codes 3 and 4 would fail the WIFSIGNALED check in the parent.
        kill(getpid(), SIGKILL);
        _exit(4);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    // The log is copied before a store opens the folder again, so the moved file can be compared
    // byte for byte with what the child left.
    const std::string journal = read_file(dir / "settings.db-wal");
    ASSERT_FALSE(journal.empty());
    write_file(dir / "settings.db", "");
    Captured log;
    SqliteSettings store(dir.path());
    std::filesystem::path moved;
    for (const auto& name : names_in(dir.path()))
        if (name.starts_with("settings.db.corrupt-") && name.ends_with("-wal")) moved = dir / name;
    ASSERT_FALSE(moved.empty());
    EXPECT_EQ(read_file(moved), journal);
    const auto warnings = log.lines(engine::LogLevel::Warning);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find((dir / "settings.db").string() + " could not be read (the file is empty (0 bytes) beside"),
              std::string::npos)
        << warnings[0];
    EXPECT_NE(warnings[0].find(moved.string()), std::string::npos) << warnings[0];
    EXPECT_EQ(store.not_saved_reason(), "");
    EXPECT_TRUE(store.set_int("Coins", 1));
    EXPECT_EQ(SqliteSettings(dir.path()).get_int("Coins"), 1);
}

}  // namespace
