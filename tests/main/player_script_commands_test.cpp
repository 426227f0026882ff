/*
 * Plays a table of short scripts through a headless game and checks that each run ends with exit
 * code 1 and an error naming the script line and the reason. Most cases are put behind a common
 * prelude that opens the gameplay scene, so the line numbers they expect count the prelude's lines
 * too. Each case starts from an emptied folder, which holds both its script and the game's data,
 * so the cases do not depend on their order.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "game/game.h"
#include "main/headless.h"
#include "support/run_script.h"

namespace {

// The player commands fail with a line that says what was wrong: no world or no player in the
// scene, nothing under the crosshair to dig or to place on, a place inside the player, an
// unknown definition or type, bad numbers; and `expect count` says what it saw.
TEST(PlayerScriptCommands, FailuresSayWhatWasWrong) {
    // The process id keeps test programs running at the same time out of each other's folder.
    const auto dir = std::filesystem::temp_directory_path() / ("brickyard-player-commands-" + std::to_string(::getpid()));
    struct Case {
        const char* script;
        const char* message;
    };
    const std::string gameplay = "setting int TutorialCompleted 1\nload-scene GamePlay\nframes 2\n";
    const Case cases[] = {
        {"player jump\n", "t.script:1: the loaded scene has no voxel world"},
        {"load-scene WorldPreview\nframes 2\nplayer look 0 0\n", "t.script:3: the loaded scene has no player (PlayerController)"},
        {"player look 0 -89\nplayer dig\n", "t.script:5: player dig: there is no voxel under the crosshair within reach (6 voxels)"},
        {"player look 0 -89\nplayer place Brick\n",
         "t.script:5: player place Brick: there is no voxel face under the crosshair within reach"},
        {"player look 0 89\nplayer place Brick\n", "t.script:5: player place Brick: the place is inside the player (at 8 37 8)"},
        {"player place Marble\n", "t.script:4: player place: the voxel world has no definition named 'Marble'"},
        {"player move 0 1 -1\n", "t.script:4: player move: seconds are above 0 and at most 600, seen '-1'"},
        {"player look left 0\n", "t.script:4: expected degrees, seen 'left'"},
        {"player jump\nplayer jump\n", "t.script:5: player jump: the player is not standing on ground"},
        {"call UIManager.PauseGame\nplayer move 0 1 1\n", "t.script:5: player move: the game is paused (time scale 0)"},
        {"expect count PlayerController 2\n", "t.script:4: expected 2 live PlayerController, seen 1"},
        {"expect count Nonesuch 0\n", "t.script:4: expect count: no component type named 'Nonesuch' is registered"},
        {"expect count PlayerController many\n", "t.script:4: expect count: expected a count of 0 or more, seen 'many'"},
    };
    for (const Case& c : cases) {
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir / "data");
        const std::string script = c.script;
        const bool in_gameplay = script != "player jump\n" && script.rfind("load-scene", 0) != 0;
        std::ofstream(dir / "t.script") << (in_gameplay ? gameplay : std::string()) << script;
        const auto [code, err] = run_script(dir / "data", dir / "t.script");
        EXPECT_EQ(code, 1) << c.script;
        // A search and not an equality, so other text around the message, such as the folder
        // before t.script, does not matter.
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
