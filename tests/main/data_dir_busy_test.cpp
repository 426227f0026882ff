/*
 * Holds the lock on a data directory and then starts a headless run on the same directory through
 * run_cli, checking the exit code, the error text and that no settings file appeared.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/data_dir.h"
#include "main/cli.h"
#include "support/temp_dir.h"

namespace {

// A second game on a data directory in use says so and exits non-zero, touching nothing.
TEST(DataDirBusyTest, SecondGameSaysAnotherIsRunningAndExitsNonZero) {
    TempDir dir;
    write_file(dir / "run.script", "wait 0.1\n");
    std::filesystem::create_directories(dir / "data");
    // Taken before the run and held to the end of the test; the script itself is harmless, so the
    // lock is what the run trips over.
    engine::DataDirLock running(dir / "data");
    std::vector<std::string> args = {"brickyard", "headless", "--script", (dir / "run.script").string(), "--data-dir",
                                     (dir / "data").string()};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    testing::internal::CaptureStderr();
    int code = brickyard::run_cli(static_cast<int>(argv.size()), argv.data());
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(code, 0);
    EXPECT_NE(err.find("another game is running on the data directory " + (dir / "data").string()), std::string::npos) << err;
    EXPECT_FALSE(std::filesystem::exists(dir / "data" / "settings.db"));
}

}  // namespace
