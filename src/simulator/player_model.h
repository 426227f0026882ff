// How a simulated player behaves: how many sessions it plays and how far apart, how long each
// lasts, how it walks the screens, how often it pauses, fails or completes a level, accepts a
// rewarded offer, closes an ad early and leaves the app; and its device (offline or not, its
// memory). Read from a JSON data file (the bundled
// one is assets/simulator/player.json); every field is required and checked.
#pragma once

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace brickyard::sim {

struct PlayerModelError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A value drawn uniformly between min and max.
struct Range {
    double min = 0;
    double max = 0;
};

struct PlayerModel {
    Range sessions{1, 5};               // sessions.count: sessions per player (whole numbers)
    Range days_apart{0.2, 2.5};         // sessions.days_apart: from one session's start to the next
    Range session_minutes{3, 12};       // sessions.minutes

    Range think_seconds{1, 4};          // screens.think_seconds: between two actions on a screen
    double read_privacy = 0.05;         // screens.read_privacy: opens the privacy policy at the consent notice
    double accept_offer = 0.2;          // screens.accept_offer: the next main-menu action is a rewarded offer
    double open_engagement = 0.25;      // screens.open_engagement: ... is the daily rewards, quests or wheel window
    double claim_daily = 0.9;           // screens.claim_daily: claims a reward that is ready
    double open_settings = 0.05;        // screens.open_settings
    double exit_and_stay = 0.03;        // screens.exit_and_stay: opens the exit question and answers no

    double pause_per_minute = 0.3;      // gameplay.pause_per_minute
    double fail_per_minute = 0.25;      // gameplay.fail_per_minute
    double complete_per_minute = 0.2;   // gameplay.complete_per_minute
    double resume = 0.8;                // gameplay.resume: resumes from the pause panel (else home)
    double replay = 0.7;                // gameplay.replay: restart or next level after a fail or complete (else home)

    Range reaction_seconds{1, 3};       // ads.reaction_seconds: after a full-screen ad closes
    double close_early = 0.12;          // ads.close_early: closes a full-screen ad before its end
    Range close_early_after{1, 4};      // ads.close_early_after_seconds
    double tap_ad = 0.02;               // ads.tap: taps a full-screen ad

    double leave_per_minute = 0.12;     // leaving.per_minute: leaves the app (home button, a call)
    Range away_seconds{5, 120};         // leaving.away_seconds

    // Drawn once per player (its device stream), the same in every configuration.
    double offline = 0.03;              // device.offline: the player's device has no connection
    Range memory_mb{768, 8192};         // device.memory_mb: the device's memory in MB (whole numbers)
};

// Chance that something happening `per_minute` times a minute on average happens within `seconds`.
inline double chance_within(double per_minute, double seconds) { return 1 - std::exp(-per_minute * seconds / 60); }

// One player's device as drawn from its random streams.
struct PlayerDevice {
    bool offline = false;
    int memory_mb = 4096;
};

// The kind of a field as the data file writes it.
enum class FieldKind { Probability, Rate, Range };

struct PlayerField {
    std::string path;   // "ads.close_early"
    FieldKind kind;
};

// Every field of the data file, in file order.
const std::vector<PlayerField>& player_fields();

// Throws PlayerModelError naming `source` and the JSON path of the first bad or missing value.
PlayerModel parse_player_model(std::string_view json_text, std::string_view source = "player model");
PlayerModel load_player_model(const std::filesystem::path& path);
std::filesystem::path default_player_model_path(const std::filesystem::path& assets_dir);

// Sets fields by path ("ads.close_early" -> 0.3, "sessions.minutes" -> [5, 5] or 5) and checks
// the result as the file would be; throws PlayerModelError naming the path.
void apply_player_overrides(PlayerModel& model, const std::vector<std::pair<std::string, nlohmann::json>>& overrides);

}  // namespace brickyard::sim
