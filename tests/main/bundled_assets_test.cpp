// What ships under assets/: the game's scenes only, each one reachable through the build list, and
// the levels as copies of the gameplay scene.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/levels.h"

TEST(BundledAssets, EverySceneFileIsInTheBuildListAndTestScenesLiveUnderTests) {
    const std::filesystem::path scenes = std::filesystem::path(BRICKYARD_ASSETS_DIR) / "scenes";
    // A list that is missing or malformed makes parse throw, which fails the test before a scene
    // is looked at.
    std::ifstream in(scenes / "build_list.json");
    const auto listed = nlohmann::json::parse(in).get<std::set<std::string>>();
    for (const auto& entry : std::filesystem::directory_iterator(scenes)) {
        const std::string stem = entry.path().stem().string();
        // Names are compared without folder or extension, so MainMenu.json needs the entry
        // MainMenu. The list sits among the scenes and is passed over.
        if (entry.path().extension() != ".json" || stem == "build_list") continue;
        EXPECT_TRUE(listed.count(stem)) << entry.path().filename().string()
                                        << " ships with the game but no build list entry reaches it";
    }
}

namespace {

nlohmann::json read_scene(const std::string& name) {
    std::ifstream in(std::filesystem::path(BRICKYARD_ASSETS_DIR) / "scenes" / (name + ".json"));
    return nlohmann::json::parse(in);
}

// The value of `setting` on the first component of `type` in a scene's root objects; the
// component's setting is then erased, so what is left compares as the rest of the scene.
nlohmann::json take_setting(nlohmann::json& scene, const std::string& type, const std::string& setting) {
    for (auto& object : scene["objects"])
        for (auto& component : object["components"])
            if (component["type"] == type) {
                nlohmann::json value = component.value(setting, nlohmann::json());
                component.erase(setting);
                return value;
            }
    return nullptr;
}

}  // namespace

// Every level is the gameplay scene with its own world seed, goal and number of foes: the
// levels end the build list in order (so "Next level" walks them), and a change to one level's
// HUD, panels or objects that the others lack is caught here.
TEST(BundledAssets, TheLevelsEndTheBuildListAndDifferFromGamePlayOnlyInSeedGoalAndFoes) {
    std::ifstream in(std::filesystem::path(BRICKYARD_ASSETS_DIR) / "scenes" / "build_list.json");
    const auto build_list = nlohmann::json::parse(in).get<std::vector<std::string>>();
    ASSERT_GE(build_list.size(), static_cast<std::size_t>(levels::kLevelCount));
    const std::size_t first = build_list.size() - levels::kLevelCount;
    nlohmann::json first_level = read_scene(levels::scene_of_level(1));
    take_setting(first_level, "WorldPreview", "seed");
    std::set<std::string> seeds, goals, foes;
    for (int level = 1; level <= levels::kLevelCount; ++level) {
        const std::string name = levels::scene_of_level(level);
        SCOPED_TRACE(name);
        EXPECT_EQ(build_list[first + level - 1], name);
        EXPECT_TRUE(levels::is_level_scene(name));
        nlohmann::json scene = read_scene(name);
        seeds.insert(take_setting(scene, "WorldPreview", "seed").dump());  // none written: seed 1
        goals.insert(take_setting(scene, "LevelRules", "goalPlacements").dump());
        foes.insert(take_setting(scene, "BrickwiseDemos.Demo", "numberOfFoes").dump());
        nlohmann::json base = first_level;
        take_setting(base, "LevelRules", "goalPlacements");
        take_setting(base, "BrickwiseDemos.Demo", "numberOfFoes");
        EXPECT_EQ(scene, base) << name << " differs from GamePlay in more than its seed, goal and foes";
    }
    EXPECT_EQ(seeds.size(), static_cast<std::size_t>(levels::kLevelCount)) << "two levels share a world";
    EXPECT_EQ(goals.size(), static_cast<std::size_t>(levels::kLevelCount));
    EXPECT_EQ(foes.size(), static_cast<std::size_t>(levels::kLevelCount));
    EXPECT_FALSE(levels::is_level_scene("MainMenu"));
    EXPECT_EQ(levels::scene_of_level(0), "GamePlay");  // no level stored yet
    EXPECT_EQ(levels::scene_of_level(9), levels::scene_of_level(levels::kLevelCount));
}
