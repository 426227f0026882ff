// The intro's typed texts keep their first line where it is while lines are added: the top of
// each AutoType text's block, laid out as the window lays it out and measured with the window's
// font, is the same for its first word as for its whole text, at both common window sizes.
#ifdef BRICKYARD_HAS_WINDOW

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/runtime.h"
#include "engine/scene_loader.h"
#include "game/game.h"
#include "platform/engine/engine.h"
#include "render/text_cache.h"
#include "render/ui_layout.h"

namespace {

constexpr const char* kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The top edge (origin bottom left) of a text block of this height drawn in `rect`.
float block_top(const engine::Text& text, const render::PixelRect& rect, int height) {
    const int row = static_cast<int>(text.alignment) / 3;   // 0 upper, 1 middle, 2 lower
    if (row == 0) return rect.y + rect.h;
    if (row == 2) return rect.y + float(height);
    return rect.y + (rect.h + float(height)) / 2;
}

void check_tree(engine::GameObject& object, const render::PixelRect& parent, float scale, render::TextCache& fonts,
                int& checked) {
    render::PixelRect rect = parent;
    if (auto* rt = object.get_component<engine::RectTransform>()) rect = render::layout_rect(parent, *rt, scale);
    auto* text = object.get_component<engine::Text>();
    if (text && object.get_component("AutoType") && !text->text.empty()) {
        const int size = static_cast<int>(std::lround(text->fontSize * scale));
        const int wrap = text->wrap ? std::max(1, static_cast<int>(rect.w)) : 0;
        const std::string first = text->text.substr(0, text->text.find(' '));
        const int first_height = fonts.measure(first, size, wrap).second;
        const int full_height = fonts.measure(text->text, size, wrap).second;
        EXPECT_GT(full_height, first_height) << object.path() << ": the whole text should take more lines";
        EXPECT_EQ(block_top(*text, rect, first_height), block_top(*text, rect, full_height)) << object.path();
        ++checked;
    }
    for (engine::GameObject* child : object.children()) check_tree(*child, rect, scale, fonts, checked);
}

}  // namespace

TEST(IntroTextTest, TypedTextsKeepTheirFirstLineInPlace) {
    brickyard::register_game_types();
    const auto assets = brickyard::default_assets_dir();
    engine::Runtime runtime(engine::RuntimeOptions{assets, 1});
    engine::SceneLoader loader(assets);
    render::TextCache fonts(kFont);
    for (engine::Vector2 window : {engine::Vector2{1280, 720}, engine::Vector2{1920, 1080}}) {
        int checked = 0;
        for (auto& root : loader.build_scene("GameIntro", false)) {
            auto* canvas = root->get_component<engine::Canvas>();
            if (!canvas) continue;
            check_tree(*root, {0, 0, window.x, window.y}, render::canvas_scale(canvas->referenceResolution, window), fonts,
                       checked);
        }
        EXPECT_EQ(checked, 7) << "one typed story text per intro panel";
    }
}

#endif
