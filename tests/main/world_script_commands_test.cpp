/*
 * Runs short scripts against a headless game in a temporary folder and judges each by its exit
 * code and by what it wrote to stderr or the log. The first test feeds scripts that must fail and
 * looks for the message with its line number. The second puts an obstacle in the way of the world
 * store before the game opens it, once for a while and once for good. Both rebuild their folder
 * for each run, so no stored world carries over.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <thread>

#include "game/game.h"
#include "main/headless.h"

namespace {

// The world commands fail with a line that says what was wrong: no world in the scene, a
// voxel in no loaded chunk, an unknown definition, an unexpected voxel.
TEST(WorldScriptCommands, FailuresSayWhatWasWrong) {
    // The process id keeps test programs that run at the same time out of each other's folder.
    const auto dir = std::filesystem::temp_directory_path() / ("brickyard-world-commands-" + std::to_string(::getpid()));
    struct Case {
        const char* script;
        const char* message;
    };
    // The anchor and `world settle` come before the voxel lines so that chunks are loaded there;
    // otherwise the failure would be the one for a voxel in no loaded chunk.
    const Case cases[] = {
        {"world settle\n", "t.script:1: the loaded scene has no voxel world"},
        {"load-scene WorldPreview\nwait 0.1\nexpect voxel 90000 10 0 none\n", "t.script:3: voxel 90000 10 0 is in no loaded chunk"},
        {"load-scene WorldPreview\nworld anchor 8 40 8\nworld settle\nvoxel place 8 100 8 Nothing\n",
         "t.script:4: the voxel world has no definition named 'Nothing'"},
        {"load-scene WorldPreview\nworld anchor 8 40 8\nworld settle\nexpect voxel 8 0 8 Stone\n",
         "t.script:4: expected voxel 8 0 8 to be Stone, seen Bedrock"},
        {"load-scene WorldPreview\nworld anchor 8 forty 8\n", "t.script:2: expected a coordinate, seen 'forty'"},
    };
    for (const Case& c : cases) {
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir / "data");
        std::ofstream(dir / "t.script") << c.script;
        brickyard::GameOptions options;
        options.data_dir = dir / "data";
        options.console_log = false;
        testing::internal::CaptureStderr();
        const int code = brickyard::run_headless_script(options, dir / "t.script");
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(code, 1) << c.script;
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
    }
    std::filesystem::remove_all(dir);
}

// `expect edits-saved` waits while the store retries a lock held by another program for 2.5 s
// (the run logs the failure once and the recovery), and fails naming the error of a store that
// cannot be written at all.
TEST(WorldScriptCommands, ExpectEditsSavedWaitsForTheStoreOrNamesItsError) {
    const auto dir = std::filesystem::temp_directory_path() / ("brickyard-edits-saved-" + std::to_string(::getpid()));
    const char* script =
        "load-scene WorldPreview\nworld anchor 8 40 8\nworld settle\nvoxel place 8 100 8 Lamp\nexpect edits-saved\n"
        "voxel clear 8 0 8\nexpect edits-saved\n";
    auto run = [&](const std::function<void()>& before) {
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir / "data");
        std::ofstream(dir / "t.script") << script;
        // The obstacle is set up after the folder is emptied and before the game starts. Any
        // earlier and `remove_all` would take it away again.
        before();
        brickyard::GameOptions options;
        options.data_dir = dir / "data";
        options.console_log = false;
        options.log_file = dir / "run.log";
        testing::internal::CaptureStderr();
        const int code = brickyard::run_headless_script(options, dir / "t.script");
        return std::make_pair(code, testing::internal::GetCapturedStderr());
    };
    const auto store = dir / "data" / "world-1.db";

    std::thread holder;
    auto [code, err] = run([&] {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(store.c_str(), &db), SQLITE_OK);
        // `BEGIN IMMEDIATE` takes SQLite's write lock at once without writing anything, so the
        // game's own writes meet a locked database until the `COMMIT`.
        ASSERT_EQ(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
        // The thread copies the pointer, since the local `db` is gone when the lambda returns, and
        // closes the connection itself.
        holder = std::thread([db] {
            std::this_thread::sleep_for(std::chrono::milliseconds(2500));
            sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
            sqlite3_close(db);
        });
    });
    holder.join();
    EXPECT_EQ(code, 0) << err;
    std::ifstream log(dir / "run.log");
    const std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("Progress will not be saved: the world store " + store.string() + " cannot be written (database is locked)"),
              std::string::npos)
        << text;
    // Edit 1 is the lamp: the script waits for it to be saved before it clears the second voxel.
    EXPECT_NE(text.find("World edits are saved again: every edit up to 1 is on disk."), std::string::npos) << text;

    // A folder stands where the database file belongs, so SQLite cannot open it however often it
    // is tried. The wait ends in an error and the second edit is never made.
    std::tie(code, err) = run([&] { std::filesystem::create_directories(store); });
    EXPECT_EQ(code, 1);
    EXPECT_NE(err.find("t.script:5: 0 of 1 world edits are saved (waited at most 20 s): the world store " + store.string() + " cannot be read"),
              std::string::npos)
        << err;
    std::filesystem::remove_all(dir);
}

}  // namespace
