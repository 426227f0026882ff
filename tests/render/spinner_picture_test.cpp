// The loading screens' spinners show their turn: the picture of every loading counter's spinner
// (the rotatingImage of the intro and of the main menu) differs from itself turned by a quarter,
// so turning it changes what the player sees (a plain ring or disc would look the same).
#include <gtest/gtest.h>
#include <stb_image.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

namespace {

const nlohmann::json* find_path(const nlohmann::json& objects, const std::string& path) {
    const std::size_t slash = path.find('/');
    const std::string head = path.substr(0, slash);
    for (const nlohmann::json& o : objects) {
        if (o.value("name", "") != head) continue;
        if (slash == std::string::npos) return &o;
        return o.contains("children") ? find_path(o["children"], path.substr(slash + 1)) : nullptr;
    }
    return nullptr;
}

std::string spinner_sprite(const std::string& scene) {
    std::ifstream in(std::string(BRICKYARD_ASSETS_DIR) + "/scenes/" + scene + ".json");
    const nlohmann::json doc = nlohmann::json::parse(in);
    std::string path;
    for (const nlohmann::json& o : doc["objects"])
        for (const nlohmann::json& c : o.value("components", nlohmann::json::array()))
            if (c.contains("rotatingImage")) path = c["rotatingImage"];
    if (path.empty()) return {};
    const nlohmann::json* spinner = find_path(doc["objects"], path);
    if (!spinner) return {};
    for (const nlohmann::json& c : spinner->value("components", nlohmann::json::array()))
        if (c.value("type", "") == "Image") return c.value("sprite", "");
    return {};
}

// Mean difference of the alpha channel between the picture and itself turned by 90 degrees, 0..1.
double quarter_turn_difference(const std::string& file) {
    int w = 0, h = 0, channels = 0;
    std::unique_ptr<unsigned char, void (*)(void*)> pixels(stbi_load(file.c_str(), &w, &h, &channels, 4), stbi_image_free);
    if (!pixels || w != h) return -1;
    double sum = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int tx = w - 1 - y, ty = x;   // (x, y) turned a quarter about the centre
            sum += std::abs(int(pixels.get()[(y * w + x) * 4 + 3]) - int(pixels.get()[(ty * w + tx) * 4 + 3]));
        }
    return sum / (255.0 * w * h);
}

}  // namespace

TEST(SpinnerPicture, EveryLoadingSpinnerShowsItsTurn) {
    for (const char* scene : {"GameIntro", "MainMenu"}) {
        const std::string sprite = spinner_sprite(scene);
        ASSERT_FALSE(sprite.empty()) << scene << ": no spinner picture";
        const double difference = quarter_turn_difference(std::string(BRICKYARD_ASSETS_DIR) + "/" + sprite + ".png");
        ASSERT_GE(difference, 0) << scene << ": cannot read " << sprite;
        EXPECT_GT(difference, 0.05) << scene << ": " << sprite << " looks the same after a quarter turn";
    }
}
