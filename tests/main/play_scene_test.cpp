// `brickyard play --scene NAME` without a display: the launch services start first, then the
// scene opens; an unknown name is refused before anything runs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "main/headless.h"
#include "support/temp_dir.h"

namespace {

struct NoDisplay {
    NoDisplay() {
        ::unsetenv("DISPLAY");
        ::unsetenv("WAYLAND_DISPLAY");
    }
};

TEST(PlayScene, LaunchServicesStartBeforeTheSceneOpens) {
    NoDisplay no_display;
    TempDir dir;
    brickyard::GameOptions options;
    options.data_dir = dir.path() / "data";
    options.log_file = dir.path() / "run.log";
    options.console_log = false;
    brickyard::PlayRequest request;
    request.first_scene = "MainMenu";
    EXPECT_EQ(brickyard::run_play(options, request), 0);
    const std::string log = read_file(options.log_file);
    const auto at = [&](const char* line) { return log.find(line); };
    ASSERT_NE(at("Loaded scene 'MainMenu' (build index 3)"), std::string::npos) << log;
    for (const char* service : {"ANRSupervisor: watching the main thread", "Cloud Services initialized successfully.",
                                "GG >> System Memory is greater than 1024, Showing Ads"})
        EXPECT_LT(at(service), at("Loaded scene 'MainMenu' (build index 3)")) << service;
    // The fetch started at launch still reaches the ad manager in the scene asked for.
    EXPECT_NE(at("Initial Max AppLovin"), std::string::npos);
}

TEST(PlayScene, AnUnknownSceneIsRefused) {
    NoDisplay no_display;
    TempDir dir;
    brickyard::GameOptions options;
    options.data_dir = dir.path() / "data";
    options.console_log = false;
    brickyard::PlayRequest request;
    request.first_scene = "Nowhere";
    testing::internal::CaptureStderr();
    EXPECT_EQ(brickyard::run_play(options, request), 2);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("no scene 'Nowhere' in the build list (Launch, "), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(options.data_dir));
}

}  // namespace
