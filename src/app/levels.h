// The game's levels: scenes at the end of the build list, level 1 "GamePlay", then
// "GamePlay2", "GamePlay3", ... Each is the gameplay scene with its own world seed, goal and
// number of foes; "Next level" moves to the following build index.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>

namespace levels {

inline constexpr int kLevelCount = 3;
inline constexpr std::string_view kFirstLevelScene = "GamePlay";

// The scene of a level number as the menu stores it ("Level"); a number outside 1..kLevelCount
// (or none stored, 0) starts the nearest level.
inline std::string scene_of_level(int level) {
    level = std::clamp(level, 1, kLevelCount);
    return level == 1 ? std::string(kFirstLevelScene) : std::string(kFirstLevelScene) + std::to_string(level);
}

// Whether a scene is one of the levels (and plays as "GamePlay" does).
inline bool is_level_scene(std::string_view scene) {
    for (int level = 1; level <= kLevelCount; ++level)
        if (scene == scene_of_level(level)) return true;
    return false;
}

}  // namespace levels
