// One simulated session of the real game with a simple player: walks the menus by pressing
// buttons, presses reward buttons, leaves the app and comes back, watches or skips ads. The
// ad networks are the sandboxes; every ad event is recorded.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "sandbox/ads/ad_stage.h"

namespace brickyard {

struct PlayerModel {
    double button_every = 8;        // mean seconds between presses of a visible button
    double reward_every = 60;       // mean seconds between presses of a reward button
    double leave_every = 180;       // mean seconds between leaving the app
    double away_min = 3, away_max = 45;
    double watch_rewarded = 0.85;   // chance to watch a rewarded ad to its end
    double click_ad = 0.03;         // chance to tap a full-screen ad
};

struct SessionSetup {
    std::filesystem::path assets_dir;
    std::filesystem::path installation;   // names the behaviour profile as "ad_profile"
    std::filesystem::path remote_config;  // the remote configuration file served to the game
    std::filesystem::path data_dir;       // fresh, removed by the caller
    std::uint64_t seed = 1;
    double minutes = 10;
    double frame_seconds = 0.1;
    PlayerModel player;
};

struct SessionResult {
    std::vector<sandbox::AdEventRecord> events;
    double simulated_seconds = 0;
    int rewarded_watched = 0;          // rewarded ads played to their end
    int rewards_granted = 0;           // reward hooks the game ran
    int rewards_granted_twice = 0;     // shown rewarded ads whose reward hook ran more than once
    int focus_return_app_opens = 0;    // app-opens shown on the focus return from another full-screen ad
    int analytics_impressions = 0;     // "ad_impression" events written by analytics
    int attribution_records = 0;
};

// Runs one session to its end. Throws what the game's start-up throws for bad data files.
SessionResult run_session(const SessionSetup& setup);

}  // namespace brickyard
