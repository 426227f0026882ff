// Simulated sessions of the real game: a player model walks the real scenes through their
// buttons (consent, intro, menus, gameplay with pauses, fails and completes, the engagement
// windows), choosing by the roles the scenes give them (simulator/screen_walk.h); it asks for
// rewarded videos only through the offers the screens carry, watches or closes ads, leaves the
// app and comes back. The ad networks are the sandboxes. A player keeps
// its data directory across its sessions, with the game's clock moved on by the days between
// them. Every random decision comes from a stream of its own (sim/random_streams.h).
//
// A session keeps no state outside its Game and its own locals, so sessions of different
// players may run on different threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "simulator/player_model.h"
#include "simulator/session_inputs.h"
#include "simulator/session_record.h"

namespace engine {
class Button;
}

namespace brickyard {

class Game;
struct SharedWorldBuilds;

struct SessionSetup {
    std::filesystem::path assets_dir;     // empty: default_assets_dir()
    std::filesystem::path installation;   // empty: assets/installation/default.json
    std::filesystem::path remote_config;  // empty: the installation's "remote_config_source"
    std::filesystem::path profile;        // empty: the installation's "ad_profile", else assets/ads/default.json
    // The player's install, kept across its sessions; created when missing, removed by the caller.
    std::filesystem::path data_dir;
    std::uint64_t seed = 1;
    std::size_t configuration = 0;        // copied into the records
    std::size_t player = 0;
    double minutes = 0;                   // > 0: every session lasts this long; 0: the model's lengths
    double frame_seconds = 0.1;
    sim::PlayerModel model;               // sim::load_player_model(FILE) for another one
    // Columns and navigation tiles shared by every session of the run
    // (make_shared_world_builds); none: each session builds its own. The same world either way.
    std::shared_ptr<SharedWorldBuilds> shared_builds;

    // The configuration, applied before the game starts.
    sim::Overrides remote_overrides;      // key -> value
    sim::Overrides profile_overrides;     // "/applovin/formats/interstitial/fill" -> 0.5
    sim::Overrides player_overrides;      // "ads.close_early" -> 0.3
    sim::Overrides setting_overrides;     // "InterInterval" -> 1, written at the install (session 0)

    // Test seams: after every frame, after the frame in which the player left the app (before
    // it is away), and just before the player presses a button.
    std::function<void(Game&)> after_frame;
    std::function<void(Game&)> after_leaving;
    std::function<void(const engine::Button&)> before_press;
};

// A record's measures are those of sim/session_measures.h, then "sinks.analytics_ad_impression"
// and "sinks.attribution_records" (what reached the app's outside services, to check against
// "paid_impressions.applovin" that every paid AppLovin impression reached both once), then the
// player's device: "device.offline" (0 or 1) and "device.memory_mb".
//
// Every session of `setup.player`, on one data directory. Throws sim::InputError,
// sim::PlayerModelError or sandbox::ProfileError for bad inputs before the first session, and
// what the game's start-up throws for bad data files.
std::vector<sim::SessionRecord> run_player(const SessionSetup& setup);

// One session of the player on `setup.data_dir` (session 0 is the install), starting
// `start_day` days after the install; its length comes from a schedule stream of that session.
sim::SessionRecord run_session(const SessionSetup& setup, std::size_t session = 0, double start_day = 0);

}  // namespace brickyard
