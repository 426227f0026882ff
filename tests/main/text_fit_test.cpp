// Every text of the app's screens fits its rectangle (button labels their buttons) at the two
// common window sizes, on every panel, shown or not: laid out as the window lays it out and
// measured with the font the window draws with.
#ifdef BRICKYARD_HAS_WINDOW

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/runtime.h"
#include "engine/scene_loader.h"
#include "platform/engine/engine.h"
#include "game/game.h"
#include "render/text_cache.h"
#include "render/ui_layout.h"

namespace {

// Text sizes depend on the font's glyphs, so the test needs this file on the machine it runs on.
constexpr const char* kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";


// Walks the tree depth first and hands each object's rectangle to its children. An object without
// a `RectTransform` passes its parent's on, which is how a label is measured against its button.
// Whether an object is active is not asked, so hidden panels are checked too.
void check_tree(engine::GameObject& object, const render::PixelRect& parent, float scale, render::TextCache& fonts,
                const std::string& where, std::vector<std::string>& misfits) {
    render::PixelRect rect = parent;
    if (auto* rt = object.get_component<engine::RectTransform>()) rect = render::layout_rect(parent, *rt, scale);
    if (auto* text = object.get_component<engine::Text>(); text && !text->text.empty()) {
        // The font size scales with the canvas and is rounded to whole pixels: 15 at a scale of
        // 1.5 is 22.5 and becomes 23. A wrap of 0 stands for no wrapping, so a wrapping text in a
        // rectangle under one pixel wide gets 1 instead.
        const int size = static_cast<int>(std::lround(text->fontSize * scale));
        const int wrap = text->wrap ? std::max(1, static_cast<int>(rect.w)) : 0;
        auto [w, h] = fonts.measure(text->text, size, wrap);
        // Measured sizes are whole pixels, so the rectangle is rounded up: 99.2 wide still takes a
        // text of 100.
        if (w > std::ceil(rect.w) || h > std::ceil(rect.h))
            misfits.push_back(where + "/" + object.path() + " \"" + text->text + "\": " + std::to_string(w) + " x " +
                              std::to_string(h) + " in " + std::to_string(int(rect.w)) + " x " + std::to_string(int(rect.h)));
    }
    for (engine::GameObject* child : object.children()) check_tree(*child, rect, scale, fonts, where, misfits);
}

// Searches downward for the nearest canvas and lets `check_tree` do everything below it. Objects
// with no canvas above them are not measured.
void check_root(engine::GameObject& root, engine::Vector2 window, render::TextCache& fonts, const std::string& where,
                std::vector<std::string>& misfits) {
    auto* canvas = root.get_component<engine::Canvas>();
    if (!canvas) {
        for (engine::GameObject* child : root.children()) check_root(*child, window, fonts, where, misfits);
        return;
    }
    const float scale = render::canvas_scale(canvas->referenceResolution, window);
    check_tree(root, {0, 0, window.x, window.y}, scale, fonts, where, misfits);
}

}  // namespace

TEST(TextFitTest, ScreensTextsFitAtBothWindowSizes) {
    brickyard::register_game_types();
    const auto assets = brickyard::default_assets_dir();
    engine::Runtime runtime(engine::RuntimeOptions{assets, 1});
    engine::SceneLoader loader(assets);
    render::TextCache fonts(kFont);
    for (engine::Vector2 window : {engine::Vector2{1280, 720}, engine::Vector2{1920, 1080}}) {
        const std::string size = std::to_string(int(window.x)) + "x" + std::to_string(int(window.y));
        // Misfits are gathered and reported together, so one run lists every text that needs work
        // at a size.
        std::vector<std::string> misfits;
        for (const char* scene : {"Launch", "Loading", "GameIntro", "MainMenu", "GamePlay"})
            for (auto& root : loader.build_scene(scene, false)) check_root(*root, window, fonts, scene, misfits);
        auto panel = loader.build_template("NoInternetPanel", false);
        check_root(*panel, window, fonts, "NoInternetPanel", misfits);
        for (const std::string& m : misfits) ADD_FAILURE() << size << " " << m;
    }
}

#endif
