// A game's class-wide fields and script overrides are values of that game: a second game built
// on the thread of a first one starts from their defaults, whatever the first left in them.
// This program also runs under ThreadSanitizer.
#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <string>

#include "config/remote_configuration_setting.h"
#include "engine/wall_clocks.h"
#include "game/game.h"
#include "sandbox/ads/ad_sandbox.h"
#include "support/temp_dir.h"
#include "voxel/lighting/brickwise_light_manager.h"

namespace {

using Brickwise::GPULighting::BrickwiseLightManager;
using sandbox::AdFormat;
using sandbox::AdNetwork;

constexpr auto kApplovin = static_cast<std::size_t>(AdNetwork::Applovin);
constexpr auto kAdmob = static_cast<std::size_t>(AdNetwork::Admob);
constexpr auto kAppOpen = static_cast<std::size_t>(AdFormat::AppOpen);
constexpr auto kRewarded = static_cast<std::size_t>(AdFormat::Rewarded);

brickyard::GameOptions options_in(const TempDir& dir, int k) {
    brickyard::GameOptions options;
    options.data_dir = dir.path() / ("data-" + std::to_string(k));
    options.installation = dir.path() / "installation.json";
    options.console_log = false;
    return options;
}

// Starts the game with the consent given and plays its first two seconds, as a session does.
void start_and_play(brickyard::Game& game) {
    game.runtime().settings().set_int("ConsentAd", 1);
    game.start();
    for (int f = 0; f < 20; ++f) {
        game.runtime().queue()->wait_until_idle(std::chrono::seconds(30));
        game.manual_clock()->advance(0.1);
        game.runtime().step(0.1);
    }
}

TEST(SecondGame, OnTheSameThreadStartsFromTheClassWideDefaultsWithoutTheFirstGamesAdOverrides) {
    TempDir dir;
    std::ofstream(dir.path() / "installation.json")
        << R"({"remote_config_source": ")" << BRICKYARD_ASSETS_DIR << R"(/remote_config/default.json"})";
    double profile_fill = -1;
    sandbox::SecondsRange profile_latency;
    {
        brickyard::Game first(options_in(dir, 0));
        start_and_play(first);
        ASSERT_NE(RemoteConfigurationSetting::instance().get(), nullptr);
        sandbox::AdSandbox* ads = sandbox::AdSandbox::current();
        ASSERT_NE(ads, nullptr);
        profile_fill = ads->behaviour(AdNetwork::Applovin, AdFormat::AppOpen).fill_rate;
        profile_latency = ads->behaviour(AdNetwork::Admob, AdFormat::Rewarded).latency;
        // What "ads fill" and "ads latency" leave for the sandboxes to come, and a light list
        // and sort flag that a run left behind.
        sandbox::ad_overrides().fill[kApplovin][kAppOpen] = profile_fill == 0;
        sandbox::ad_overrides().latency[kAdmob][kRewarded] = profile_latency.max + 40;
        BrickwiseLightManager::lights().emplace_back();
        BrickwiseLightManager::shouldSortLights() = true;
    }

    brickyard::Game second(options_in(dir, 1));
    EXPECT_TRUE(BrickwiseLightManager::lights().empty());
    EXPECT_FALSE(BrickwiseLightManager::shouldSortLights());
    for (std::size_t n = 0; n < sandbox::kAdNetworkCount; ++n)
        for (std::size_t f = 0; f < sandbox::kAdFormatCount; ++f) {
            EXPECT_FALSE(sandbox::ad_overrides().fill[n][f].has_value()) << n << " " << f;
            EXPECT_FALSE(sandbox::ad_overrides().latency[n][f].has_value()) << n << " " << f;
        }

    start_and_play(second);
    EXPECT_NE(RemoteConfigurationSetting::instance().get(), nullptr) << "the second game's holder took the handle";
    sandbox::AdSandbox* ads = sandbox::AdSandbox::current();
    ASSERT_NE(ads, nullptr);
    EXPECT_EQ(ads->behaviour(AdNetwork::Applovin, AdFormat::AppOpen).fill_rate, profile_fill);
    EXPECT_EQ(ads->behaviour(AdNetwork::Admob, AdFormat::Rewarded).latency.min, profile_latency.min);
    EXPECT_EQ(ads->behaviour(AdNetwork::Admob, AdFormat::Rewarded).latency.max, profile_latency.max);
}

}  // namespace
