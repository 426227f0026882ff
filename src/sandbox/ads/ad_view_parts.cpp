/*
 * Creates the engine objects the ad views are made of and words the titles they show. make_rect()
 * places child objects, make_label() builds on it, and set_text() refreshes a text later.
 */
#include "sandbox/ads/ad_view_parts.h"

#include "platform/engine/scene.h"

namespace sandbox {

std::string ad_title(AdNetwork network, AdFormat format, const std::string& filler) {
    const std::string_view name = platform::network_title(network);
    std::string title = std::string(name) + " " + std::string(platform::format_title(format));
    // The network's own demand ("AppLovin", "AdMob Network") would repeat the name.
    if (!filler.empty() && !filler.starts_with(name)) title += " — " + filler;
    return title;
}

engine::GameObject* make_canvas_root(const std::string& name, int sorting_order) {
    engine::GameObject* root = engine::create_object(name);
    root->dont_destroy_on_load();
    root->add_component<engine::Canvas>()->sortingOrder = sorting_order;
    return root;
}

// The size is relative to the anchors' span: anchors {0,1} to {1,1} with size {-480,140} give a
// strip 480 narrower than the parent and 140 high, since that span has the parent's width but no
// height.
engine::GameObject* make_rect(const std::string& name, engine::GameObject& parent, engine::Vector2 anchor_min,
                              engine::Vector2 anchor_max, engine::Vector2 pivot, engine::Vector2 size) {
    engine::GameObject* object = engine::create_object(name, &parent);
    auto* rect = object->add_component<engine::RectTransform>();
    rect->anchorMin = anchor_min;
    rect->anchorMax = anchor_max;
    rect->pivot = pivot;
    rect->sizeDelta = size;
    return object;
}

engine::Text* make_label(const std::string& name, engine::GameObject& parent, float font_size, engine::Color color) {
    engine::GameObject* object = make_rect(name, parent, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0});
    auto* text = object->add_component<engine::Text>();
    text->fontSize = font_size;
    text->color = color;
    return text;
}

void set_text(const engine::Ref<engine::Text>& text, const std::string& value) {
    // A reference that yields no object is skipped, so callers need not check it first.
    if (engine::Text* t = text.get(); t && t->text != value) t->text = value;
}

}  // namespace sandbox
