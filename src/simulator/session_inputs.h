// What a configuration of the simulator may change before a session starts: remote
// configuration keys, values of the ad networks' behaviour profile, of the player model, and
// stored settings of a fresh install. The keys a sweep may name, with their types, come from
// sweepable_keys(), so a command line can refuse a misspelt key before any session runs.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace brickyard::sim {

using Overrides = std::vector<std::pair<std::string, nlohmann::json>>;

enum class InputKind {
    Remote,    // a remote configuration key: "GamePlayAdTime"
    Profile,   // a value of the ad networks' behaviour profile by its JSON pointer: "/applovin/formats/interstitial/fill"
    Player,    // a value of the player model by its path: "ads.close_early"
    Setting,   // a stored setting of a fresh install: "InterInterval"
};

struct SweepableKey {
    InputKind kind;
    std::string key;
    std::string type;   // "bool", "number", "[min, max] or number", "probability", "rate per minute", "int"
};

struct InputError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Every key of each kind: the remote keys of the bundled remote configuration, the numeric
// values of the bundled behaviour profile, every player-model field and the stored settings
// the game reads.
std::vector<SweepableKey> sweepable_keys(const std::filesystem::path& assets_dir);

// The remote configuration with the overrides set; throws InputError for an unknown key or a
// value of the wrong type (a bool key takes true/false, "GamePlayAdTime" a number).
nlohmann::json override_remote_config(nlohmann::json base, const Overrides& overrides, const std::filesystem::path& assets_dir);
// The behaviour profile's JSON with values replaced by path (a JSON pointer, or the same path
// with dots: "applovin.formats.mrec.fill"); the path must name a number or range the profile
// has. The result is checked when the profile is parsed.
nlohmann::json override_profile(nlohmann::json base, const Overrides& overrides);
// Stored settings: each key must be one the game reads, each value a whole number.
void check_setting_overrides(const Overrides& overrides);

}  // namespace brickyard::sim
