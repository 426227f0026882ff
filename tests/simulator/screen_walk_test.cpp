// The roles the bundled scenes and templates give their buttons are roles the simulated
// player's walk knows: a misspelt one would leave its button to the walk's last resort.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "simulator/screen_walk.h"

namespace {

void check_roles(const nlohmann::json& j, const std::string& where, int& buttons) {
    if (j.is_object()) {
        if (j.value("type", "") == "Button" && j.contains("role")) {
            ++buttons;
            const auto& known = brickyard::sim::button_roles();
            const std::string role = j["role"].is_string() ? j["role"].get<std::string>() : j["role"].dump();
            EXPECT_NE(std::find(known.begin(), known.end(), role), known.end())
                << where << ": unknown role '" << role << "'";
        }
        for (const auto& [key, value] : j.items()) check_roles(value, where, buttons);
    } else if (j.is_array()) {
        for (const auto& value : j) check_roles(value, where, buttons);
    }
}

TEST(ScreenWalk, EveryButtonRoleInTheBundledScenesAndTemplatesIsOneTheWalkKnows) {
    int buttons = 0;
    for (const char* folder : {"scenes", "templates"})
        for (const auto& entry :
             std::filesystem::directory_iterator(std::filesystem::path(BRICKYARD_ASSETS_DIR) / folder))
            if (entry.path().extension() == ".json")
                check_roles(nlohmann::json::parse(std::ifstream(entry.path())), entry.path().filename().string(),
                            buttons);
    // The consent notice, the intro, the menu and its windows, the levels' panels.
    EXPECT_GE(buttons, 60);
}

}  // namespace
