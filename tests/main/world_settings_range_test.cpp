// World settings that memory and time grow with are refused out of range in a scene file, with the
// file and the JSON path, before anything is built: a view distance of 400 took 3.4 GB and
// aborted after 45 s.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/runtime.h"
#include "game/game.h"
#include "engine/scene_loader.h"

namespace {

TEST(WorldSettingsRange, OutOfRangeValuesAreRefusedWithTheFileAndPath) {
    brickyard::register_game_types();
    // The process id in the name keeps test processes that run at the same time from writing over
    // each other's scene file.
    const auto assets = std::filesystem::temp_directory_path() / ("brickyard-range-" + std::to_string(::getpid()));
    std::filesystem::create_directories(assets / "scenes");
    struct Case {
        const char* component;
        const char* setting;
        const char* value;
        const char* says;   // empty: accepted
    };
    // Each value is text pasted unquoted into the JSON, so the loader reads it as a number. View
    // distance is tried on both sides of its range and at 16, which shows that the upper bound
    // itself is accepted.
    const Case cases[] = {
        {"WorldPreview", "viewDistance", "400", "expected a value from 0 to 16, seen 400"},
        {"WorldPreview", "viewDistance", "-1", "expected a value from 0 to 16, seen -1"},
        {"WorldPreview", "viewDistance", "16", ""},
        {"BrickwiseDemos.GrenadeExploder", "damageRadius", "1000", "expected a value from 0 to 32, seen 1000"},
        {"ParticleBurstPreview", "count", "100000000", "expected a value from 0 to 10000, seen 100000000"},
        {"BrickwiseDemos.Demo", "numberOfFoes", "5000", "expected a value from 0 to 100, seen 5000"},
    };
    for (const Case& c : cases) {
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before the runtime reads it. Opening it again for the next case truncates the
        // previous scene.
        std::ofstream(assets / "scenes" / "Big.json")
            << R"({"objects": [{"name": "W", "components": [{"type": ")" << c.component << R"(", ")" << c.setting << R"(": )"
            << c.value << "}]}]}";
        engine::Runtime runtime(engine::RuntimeOptions{assets, 1});
        runtime.set_build_list({"Big"});
        std::string error;
        try {
            runtime.validate_assets();
        } catch (const engine::SceneError& e) {
            // Stays empty when validation accepts the scene, which is what the accepted case
            // compares against.
            error = e.what();
        }
        const std::string says = c.says;
        if (says.empty()) {
            EXPECT_EQ(error, "") << c.setting << " " << c.value;
            continue;
        }
        EXPECT_NE(error.find("Big.json"), std::string::npos) << error;
        // For the first row the text looked for is "/objects/0/components/0/viewDistance: expected
        // a value from 0 to 16, seen 400".
        EXPECT_NE(error.find(std::string("/objects/0/components/0/") + c.setting + ": " + says), std::string::npos) << error;
    }
    std::filesystem::remove_all(assets);
}

}  // namespace
