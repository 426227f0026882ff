// Mouse look holds the pointer only while the player is in the world with nothing over it: the
// real scenes and ads of a headless game, laid out as the window lays them out at 1280 x 720, and
// judged by the rule the window applies. A full-screen ad over a running game (the pause panel's
// interstitial, a menu's or a timer's ad) frees the pointer, so its close button can be clicked; so
// do the pause and verdict panels, and a held Alt; the menus show no world to look at.
#ifdef BRICKYARD_HAS_WINDOW

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/runtime.h"
#include "main/headless.h"
#include "platform/engine/scene.h"
#include "platform/engine/time.h"
#include "platform/script_commands.h"
#include "platform/world/voxel_world.h"
#include "render/ui_layout.h"
#include "render/ui_pointer.h"

namespace {

// `expect pointer held|free [alt]`: what the window would do with the pointer in this frame.
void register_expect_pointer() {
    engine::register_script_command("expect pointer", "expect pointer held|free [alt]", [](engine::ScriptContext&, const engine::ScriptArgs& args) {
        if (args.empty() || args.size() > 2 || (args[0] != "held" && args[0] != "free") ||
            (args.size() == 2 && args[1] != "alt"))
            args.fail_usage();
        engine::Runtime& runtime = engine::Runtime::current();
        const engine::Vector2 window{1280, 720};
        render::UiFrame frame;
        render::build_ui_frame(runtime.roots(), window, frame);
        const world::VoxelWorld* world = world::VoxelWorld::instance();
        const render::LookState look{true, world && world->camera() && runtime.active_scene_name() == "GamePlay",
                                     runtime.time_scale() > 0, args.size() == 2};
        const bool held = render::holds_pointer_for_look(look, frame, window);
        if (held != (args[0] == "held"))
            throw engine::ScriptFailure(std::string("expected the pointer ") + args[0] + ", seen " + (held ? "held" : "free"));
    });
}

TEST(PointerHold, FreeWheneverSomethingIsOverTheWorld) {
    register_expect_pointer();
    const auto dir = std::filesystem::temp_directory_path() / ("brickyard-pointer-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "data");
    std::filesystem::copy_file(std::filesystem::path(BRICKYARD_TESTS_DIR) / "scripts/data/intro_off.json",
                               dir / "intro_off.json");
    std::ofstream(dir / "t.script") << R"(remote-config intro_off.json
ads fill applovin appopen no
ads fill applovin interstitial no
ads fill admob interstitial no
setting int ConsentAd 1
setting int TutorialCompleted 1
setting int InterInterval 1
wait 11
expect scene MainMenu
expect pointer free
load-scene GamePlay
frames 2
expect pointer held
expect pointer free alt
key escape
frames 1
expect active Canvas/PausePanel
expect pointer free
click Canvas/PausePanel/Resume
expect pointer held
# A full-screen ad while the game runs (as the menus' or a timer's ads come): the pointer is free.
ads fill applovin interstitial yes
wait-for log "Interstitial loaded" 70
call Ads_Manager.ShowInterstitial
frames 1
expect ad-showing applovin interstitial
expect time-scale 1
expect pointer free
click AdOverlay/Close
wait-for log "Interstitial dismissed" 1
frames 3
expect no-ad-showing
expect pointer held
key c
frames 1
expect active Canvas/CompletePanel
expect pointer free
)";
    brickyard::GameOptions options;
    options.data_dir = dir / "data";
    options.console_log = false;
    testing::internal::CaptureStderr();
    const int code = brickyard::run_headless_script(options, dir / "t.script");
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, 0) << err;
    std::filesystem::remove_all(dir);
}

}  // namespace

#endif
