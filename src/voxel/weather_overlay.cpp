/*
 * Creates a tint and a set of drops as child objects, then moves the drops by hand each frame.
 * Control enters through set_kind: start calls it with the configured kind, and it builds the
 * children the first time weather is visible, recolours the tint and scatters the drops. After
 * that, update moves the drops and hands those that fall below the screen back to place, so the
 * same objects are reused.
 */
#include "voxel/weather_overlay.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/engine/object.h"
#include "platform/engine/scene.h"
#include "platform/engine/time.h"
#include "platform/engine/ui.h"

namespace {

engine::RectTransform& stretch(engine::GameObject& o) {
    auto* rect = o.add_component<engine::RectTransform>();
    rect->anchorMin = {0, 0};
    rect->anchorMax = {1, 1};
    rect->sizeDelta = {0, 0};
    return *rect;
}

}  // namespace

void WeatherOverlay::bind(engine::TypeBinder<WeatherOverlay>& b) {
    b.setting("kind", &WeatherOverlay::kind)
        .setting("drops", &WeatherOverlay::drops)
        .setting("rainTint", &WeatherOverlay::rainTint)
        .setting("snowTint", &WeatherOverlay::snowTint);
    b.handler("set_kind", &WeatherOverlay::set_kind);
}

void WeatherOverlay::start() { set_kind(kind); }

void WeatherOverlay::set_kind(int weather) {
    // Out-of-range kinds are pulled to the nearest valid one: 7 becomes Snow, -1 becomes None.
    kind = std::clamp(weather, static_cast<int>(None), static_cast<int>(Snow));
    // Built on first need, so an overlay that stays at None creates no children.
    if (kind != None && !built_) build();
    if (engine::GameObject* tint = tint_.get()) {
        if (auto* image = tint->get_component<engine::Image>()) image->color = kind == Rain ? rainTint : snowTint;
        tint->set_active(kind != None);
    }
    for (Drop& d : drops_) {
        place(d, true);
        if (engine::RectTransform* rect = d.rect.get()) rect->game_object().set_active(kind != None);
    }
}

int WeatherOverlay::drops_shown() const {
    if (kind == None) return 0;
    return static_cast<int>(std::count_if(drops_.begin(), drops_.end(),
                                          [](const Drop& d) { return d.rect && d.rect->game_object().active_self(); }));
}

// The top 24 of the 64 state bits are divided by 2^24. A float holds 24 bits exactly, so the
// largest result is just under 1 and never rounds up to it.
float WeatherOverlay::next_unit() {
    random_state_ = random_state_ * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<float>(random_state_ >> 40) / static_cast<float>(1ull << 24);
}

void WeatherOverlay::build() {
    built_ = true;
    if (auto* own = game_object().get_component<engine::RectTransform>()) {
        const engine::Vector2 size = own->rect_size();
        // An empty rect keeps the 1920 x 1080 defaults.
        if (size.x > 0 && size.y > 0) width_ = size.x, height_ = size.y;
    }
    engine::GameObject* tint = engine::create_object("Tint", &game_object());
    stretch(*tint);
    auto* tint_image = tint->add_component<engine::Image>();
    tint_image->raycastTarget = false;
    tint_ = engine::Ref<engine::GameObject>(tint);
    // The drop count is read only here, so changing it after the build has no effect.
    drops_.resize(static_cast<std::size_t>(std::max(0, drops)));
    for (std::size_t i = 0; i < drops_.size(); ++i) {
        engine::GameObject* o = engine::create_object("Drop " + std::to_string(i + 1), &game_object());
        auto* rect = o->add_component<engine::RectTransform>();
        auto* image = o->add_component<engine::Image>();
        image->raycastTarget = false;
        drops_[i].rect = engine::Ref<engine::RectTransform>(rect);
    }
}

// A drop's look follows the weather; `anywhere` scatters it over the screen (at the start),
// otherwise it starts again just above the top.
void WeatherOverlay::place(Drop& d, bool anywhere) {
    engine::RectTransform* rect = d.rect.get();
    if (!rect) return;
    const float x = (next_unit() - 0.5f) * width_;
    // With a height of 1080, a restarted drop lands between 580 and 660, above the top edge at
    // 540.
    const float y = anywhere ? (next_unit() - 0.5f) * height_ : height_ / 2 + 40 + next_unit() * 80;
    rect->anchoredPosition = {x, y};
    auto* image = rect->game_object().get_component<engine::Image>();
    if (kind == Rain) {
        rect->sizeDelta = {3, 34 + next_unit() * 22};
        d.speed = 1500 + next_unit() * 700;
        if (image) image->color = {0.72f, 0.8f, 0.95f, 0.7f};
    } else {
        const float edge = 6 + next_unit() * 7;
        rect->sizeDelta = {edge, edge};
        d.speed = 90 + next_unit() * 110;
        if (image) image->color = {1, 1, 1, 0.9f};
    }
    // A random phase, up to a full turn, keeps flakes from swaying in step.
    d.sway = next_unit() * 6.2831853f;
}

void WeatherOverlay::update() {
    if (kind == None) return;
    const float dt = engine::delta_time();
    if (dt <= 0) return;
    for (Drop& d : drops_) {
        engine::RectTransform* rect = d.rect.get();
        if (!rect) continue;
        engine::Vector2 p = rect->anchoredPosition;
        p.y -= d.speed * dt;
        if (kind == Rain) {
            p.x -= d.speed * 0.12f * dt;  // a little wind
        } else {
            d.sway += dt * 1.7f;
            // Summed over time, this swings a flake about 35 / 1.7, or 21 units, either side of
            // its middle.
            p.x += std::sin(d.sway) * 35 * dt;
        }
        rect->anchoredPosition = p;
        // The 60 units of margin exceed the longest streak, which is under 56.
        if (p.y < -height_ / 2 - 60) place(d, false);
    }
}
