// The stored keys that several components share, and the on/off rule of the settings toggles.
#pragma once

#include <string>
#include <vector>

struct PreferenceKeys {
    static inline const std::string coin = "Coins";
    static inline const std::string lives = "lives";
    static inline const std::string Level = "Level";
    static inline const std::string CycleSelect = "CycleSelected";
    static inline const std::string vibrate = "vibrate";
    static inline const std::string sound = "sound";
    static inline const std::string music = "music";
};

// The other stored keys the game's components share, each spelt once here.
namespace StoredKeys {
inline const std::string ConsentAd = "ConsentAd";           // the player answered the consent notice (1)
inline const std::string InterInterval = "InterInterval";   // 1: the interstitial pacing query always passes
inline const std::string Reward = "Reward";                 // request code of the pending rewarded offer
inline const std::string HandImage = "HandImage";           // the tutorial's pointing hand was seen (1)
inline const std::string Modes = "Modes";                   // the mode chosen in the menu
}  // namespace StoredKeys

// Every stored integer the game reads, in one list: the simulator's sweeps and player inputs
// may set exactly these (setting:NAME).
inline const std::vector<std::string>& stored_int_keys() {
    static const std::vector<std::string> keys = {
        StoredKeys::InterInterval, StoredKeys::ConsentAd,  StoredKeys::Reward,        StoredKeys::Modes,
        StoredKeys::HandImage,     PreferenceKeys::coin,   PreferenceKeys::lives,     PreferenceKeys::Level,
        PreferenceKeys::CycleSelect, PreferenceKeys::vibrate, PreferenceKeys::sound, PreferenceKeys::music};
    return keys;
}

// A stored on/off value is on when it is 0 or below, off above 0.
constexpr bool setting_is_on(int stored) { return stored <= 0; }
// What a toggle writes: 1 (off) from an on value, 0 (on) from an off value.
constexpr int toggled_setting(int stored) { return stored <= 0 ? 1 : 0; }
