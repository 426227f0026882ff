// The stored keys that several components share, and the on/off rule of the settings toggles.
#pragma once

#include <string>

struct PreferenceKeys {
    static inline const std::string coin = "Coins";
    static inline const std::string lives = "lives";
    static inline const std::string Level = "Level";
    static inline const std::string CycleSelect = "CycleSelected";
    static inline const std::string vibrate = "vibrate";
    static inline const std::string sound = "sound";
    static inline const std::string music = "music";
};

// A stored on/off value is on when it is 0 or below, off above 0.
constexpr bool setting_is_on(int stored) { return stored <= 0; }
// What a toggle writes: 1 (off) from an on value, 0 (on) from an off value.
constexpr int toggled_setting(int stored) { return stored <= 0 ? 1 : 0; }
