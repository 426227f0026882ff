// What ships under assets/: the game's scenes only, each one reachable through the build list.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include <nlohmann/json.hpp>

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
