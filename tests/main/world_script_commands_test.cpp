#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "game/game.h"
#include "main/headless.h"

namespace {

// The world commands fail with a line that says what was wrong: no world in the scene, a
// voxel in no loaded chunk, an unknown definition, an unexpected voxel.
TEST(WorldScriptCommands, FailuresSayWhatWasWrong) {
    const auto dir = std::filesystem::temp_directory_path() / ("brickyard-world-commands-" + std::to_string(::getpid()));
    struct Case {
        const char* script;
        const char* message;
    };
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

}  // namespace
