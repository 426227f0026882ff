#include "engine/settings_sqlite.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <vector>

#include "engine/log_sinks.h"
#include "support/temp_dir.h"

namespace {

using engine::SqliteSettings;

class SqliteSettingsTest : public ::testing::Test {
protected:
    TempDir dir;
    std::unique_ptr<SqliteSettings> open() { return std::make_unique<SqliteSettings>(dir.path()); }
};

TEST_F(SqliteSettingsTest, EachTypeRoundTripsAndSurvivesReopening) {
    {
        auto store = open();
        store->set_int("Coins", -250);
        store->set_float("volume", 0.75f);
        store->set_string("sign_up_time", "12/22/2026 9:28:56 PM");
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
            if (write(ack[1], &i, sizeof i) != sizeof i) _exit(1);
        }
    }
    close(ack[1]);
    int last = -1, got = 0;
    while (last < 100 && read(ack[0], &got, sizeof got) == sizeof got) last = got;
    kill(child, SIGKILL);
    while (read(ack[0], &got, sizeof got) == sizeof got) last = got;
    close(ack[0]);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_GE(last, 100);

    SqliteSettings store(dir.path());
    for (int i = 0; i <= last; ++i) {
        ASSERT_EQ(store.get_int("int" + std::to_string(i), -1), i);
        ASSERT_EQ(store.get_string("text" + std::to_string(i)), "value " + std::to_string(i));
    }
}

void make_database(const std::filesystem::path& file, const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}

void damage_page_two(const std::filesystem::path& file) {
    {
        SqliteSettings store(file.parent_path());
        for (int i = 0; i < 400; ++i) store.set_string("key" + std::to_string(i), std::string(40, 'v'));
        store.save();
    }
    std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(4096);
    std::string garbage(4096, '\xA5');
    f.write(garbage.data(), garbage.size());
}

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
    write_file(dir / "settings.db-wal", "stale journal");

    auto capture = std::make_shared<engine::CaptureSink>();
    engine::add_log_sink(capture);
    auto store = std::make_unique<SqliteSettings>(dir.path());
    engine::remove_log_sink(capture);

    EXPECT_FALSE(store->has_key("key1"));
    store->set_int("Coins", 100);
    EXPECT_EQ(SqliteSettings(dir.path()).get_int("Coins"), 100);

    std::filesystem::path moved;
    for (auto& entry : std::filesystem::directory_iterator(dir.path())) {
        std::string name = entry.path().filename().string();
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

INSTANTIATE_TEST_SUITE_P(
    Cases, CorruptStoreTest,
    ::testing::Values(
        CorruptCase{"NotADatabase", [](const auto& f) { write_file(f, std::string(8192, 'x')); }},
        CorruptCase{"BadSchema", [](const auto& f) { make_database(f, "CREATE TABLE settings (name, number);"); }},
        CorruptCase{"BadPage", damage_page_two}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
