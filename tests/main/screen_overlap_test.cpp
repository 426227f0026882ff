// Nothing on the app's screens is drawn over something else the player must read or press: a
// headless game walks the screens and panels as a player does (consent, splash, intro, menu and
// its windows, the gameplay HUD through the tutorial, pause, fail and complete), with the banner
// shown, and at each stop every text (its glyphs, measured with the window's font), every
// button and every icon visible there, laid out at 1280 x 720 and at 640 x 360, must not overlap another one or
// the banner. What a full-screen panel or ad covers does not count, nor a label inside its own
// button.
#ifdef BRICKYARD_HAS_WINDOW

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/runtime.h"
#include "main/headless.h"
#include "platform/engine/engine.h"
#include "platform/script_commands.h"
#include "render/text_cache.h"
#include "render/ui_layout.h"
#include "render/ui_pointer.h"

namespace {

constexpr const char* kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

struct Shape {
    render::PixelRect rect;
    engine::GameObject* object = nullptr;
    bool banner = false;
};

bool inside(const engine::GameObject* object, const engine::GameObject* ancestor) {
    for (const engine::GameObject* o = object; o; o = o->parent())
        if (o == ancestor) return true;
    return false;
}

// Overlap of more than a pixel each way.
bool overlap(const render::PixelRect& a, const render::PixelRect& b) {
    const float w = std::min(a.x + a.w, b.x + b.w) - std::max(a.x, b.x);
    const float h = std::min(a.y + a.h, b.y + b.h) - std::max(a.y, b.y);
    return w > 1 && h > 1;
}

render::PixelRect glyph_box(const engine::Text& text, const render::UiItem& item, render::TextCache& fonts) {
    const int size = static_cast<int>(std::lround(text.fontSize * item.scale));
    const int wrap = text.wrap ? std::max(1, static_cast<int>(item.rect.w)) : 0;
    const auto [w, h] = fonts.measure(text.text, size, wrap);
    const int column = static_cast<int>(text.alignment) % 3, row = static_cast<int>(text.alignment) / 3;
    const render::PixelRect& r = item.rect;
    const float x = column == 0 ? r.x : column == 2 ? r.x + r.w - float(w) : r.x + (r.w - float(w)) / 2;
    const float y = row == 0 ? r.y + r.h - float(h) : row == 2 ? r.y : r.y + (r.h - float(h)) / 2;
    return {x, y, float(w), float(h)};
}

std::string image_sprite(const render::UiItem& item) {
    const auto* image = item.object->get_component<engine::Image>();
    return image ? image->sprite : std::string();
}

// The texts, buttons and icons (images with a picture) a player sees in this frame, drawn after the last full-screen cover.
std::vector<Shape> visible_shapes(const render::UiFrame& frame, engine::Vector2 window, render::TextCache& fonts) {
    std::size_t from = 0;
    for (std::size_t i = 0; i < frame.items.size(); ++i) {
        const render::UiItem& item = frame.items[i];
        const auto* image = item.object->get_component<engine::Image>();
        const bool covers = item.kind == render::UiItemKind::Image && image && image->color.a > 0.6f &&
                            item.rect.x <= 0.5f && item.rect.y <= 0.5f && item.rect.x + item.rect.w >= window.x - 0.5f &&
                            item.rect.y + item.rect.h >= window.y - 0.5f;
        if (covers) from = i;
    }
    std::vector<Shape> shapes;
    for (std::size_t i = from; i < frame.items.size(); ++i) {
        const render::UiItem& item = frame.items[i];
        const bool banner = item.object->path().rfind("AdBanners/", 0) == 0 && item.object->parent() &&
                            item.object->parent()->name() == "AdBanners";
        if (item.kind == render::UiItemKind::Text) {
            const auto* text = item.object->get_component<engine::Text>();
            if (text && !text->text.empty() && text->color.a > 0.05f &&
                item.object->path().rfind("AdBanners/", 0) != 0)
                shapes.push_back({glyph_box(*text, item, fonts), item.object, false});
        } else if (item.kind == render::UiItemKind::Image &&
                   (banner || item.object->get_component<engine::Button>() || !image_sprite(item).empty())) {
            shapes.push_back({item.rect, item.object, banner});
        }
    }
    return shapes;
}

void register_expect_no_overlap(render::TextCache& fonts) {
    engine::register_script_command("expect no-overlap", "expect no-overlap", [&fonts](engine::ScriptContext&, const engine::ScriptArgs& args) {
        args.need(0);
        std::string found;
        for (engine::Vector2 window : {engine::Vector2{1280, 720}, engine::Vector2{640, 360}}) {
            render::UiFrame frame;
            render::build_ui_frame(engine::Runtime::current().roots(), window, frame);
            const std::vector<Shape> shapes = visible_shapes(frame, window, fonts);
            for (std::size_t i = 0; i < shapes.size(); ++i)
                for (std::size_t j = i + 1; j < shapes.size(); ++j) {
                    const Shape& a = shapes[i];
                    const Shape& b = shapes[j];
                    if (inside(a.object, b.object) || inside(b.object, a.object)) continue;
                    if (a.banner && b.banner) continue;
                    if (!overlap(a.rect, b.rect)) continue;
                    found += "\n  " + std::to_string(int(window.x)) + "x" + std::to_string(int(window.y)) + ": " +
                             a.object->path() + " over " + b.object->path();
                }
        }
        if (!found.empty()) throw engine::ScriptFailure("drawn over each other:" + found);
    });
}

TEST(ScreenOverlap, NothingOnAScreenCoversWhatThePlayerReadsOrPresses) {
    render::TextCache fonts(kFont);
    register_expect_no_overlap(fonts);
    const auto dir = std::filesystem::temp_directory_path() / ("brickyard-overlap-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "data");
    std::filesystem::copy_file(std::filesystem::path(BRICKYARD_TESTS_DIR) / "main/data/overlap.script", dir / "t.script");
    std::filesystem::copy_file(std::filesystem::path(BRICKYARD_TESTS_DIR) / "main/data/overlap_config.json", dir / "overlap_config.json");
    brickyard::GameOptions options;
    options.data_dir = dir / "data";
    options.console_log = false;
    testing::internal::CaptureStderr();
    const int code = brickyard::run_headless_script(options, dir / "t.script");
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, 0) << err;
    std::filesystem::remove_all(dir);
}

}  // namespace

#endif
