/*
 * Turns the object tree into two flat lists, one of things to draw and one of things to press.
 * Canvases are collected and sorted first, then each is walked depth first, passing the parent's
 * rectangle and transform down. Since both lists share that order, drawing runs forwards and hit
 * testing backwards. Both hold raw object pointers, so a frame must be rebuilt once its objects
 * may have gone.
 */
#include "render/ui_layout.h"

#include <algorithm>

#include "platform/engine/object.h"
#include "platform/engine/ui.h"

namespace render {

using engine::Button;
using engine::Canvas;
using engine::GameObject;
using engine::Image;
using engine::RectTransform;
using engine::Slider;
using engine::Text;

// The smaller ratio wins: a reference of 800x600 in a 1600x900 window gives min(2, 1.5) = 1.5. A
// reference without area gives 1.
float canvas_scale(engine::Vector2 reference, engine::Vector2 window) {
    if (reference.x <= 0 || reference.y <= 0) return 1;
    return std::min(window.x / reference.x, window.y / reference.y);
}

// With a parent of 800x600 at the origin, both anchors and the pivot at 0.5, sizeDelta (200, 50),
// anchoredPosition (0, 100) and scale 1, the pivot lands at (400, 400) and the result is {300,
// 375, 200, 50}. With anchors 0 and 1 the span is the whole parent, and a sizeDelta of -20 shrinks
// it by 20 units.
PixelRect layout_rect(const PixelRect& parent, const RectTransform& rt, float scale) {
    float min_x = parent.x + parent.w * rt.anchorMin.x, max_x = parent.x + parent.w * rt.anchorMax.x;
    float min_y = parent.y + parent.h * rt.anchorMin.y, max_y = parent.y + parent.h * rt.anchorMax.y;
    float w = (max_x - min_x) + rt.sizeDelta.x * scale;
    float h = (max_y - min_y) + rt.sizeDelta.y * scale;
    float pivot_x = min_x + (max_x - min_x) * rt.pivot.x + rt.anchoredPosition.x * scale;
    float pivot_y = min_y + (max_y - min_y) * rt.pivot.y + rt.anchoredPosition.y * scale;
    return {pivot_x - w * rt.pivot.x, pivot_y - h * rt.pivot.y, w, h};
}

namespace {

template <class T>
T* enabled_component(const GameObject& object) {
    T* c = object.get_component<T>();
    return c && c->enabled() ? c : nullptr;
}

// An inactive object hides its whole branch, while a disabled component hides only itself. An
// object without a RectTransform passes its parent's rectangle on unchanged.
void add_element(GameObject& object, const PixelRect& parent, const engine::Affine2& parent_transform, float scale,
                 UiFrame& out) {
    if (!object.active_self()) return;
    PixelRect rect = parent;
    engine::Affine2 transform = parent_transform;
    if (auto* rt = object.get_component<RectTransform>()) {
        rect = layout_rect(parent, *rt, scale);
        const engine::Transform& t = object.transform();
        if (t.local_euler_angles.z != 0 || t.local_scale.x != 1 || t.local_scale.y != 1) {
            engine::Vector2 pivot{rect.x + rect.w * rt->pivot.x, rect.y + rect.h * rt->pivot.y};
            // The object's own turn applies first, about its pivot in unrotated pixels, and the
            // parents' transforms follow.
            transform = parent_transform *
                        engine::Affine2::about(pivot, t.local_euler_angles.z, {t.local_scale.x, t.local_scale.y});
        }
    }

    auto* image = enabled_component<Image>(object);
    auto* slider = enabled_component<Slider>(object);
    // This order puts a text above the image and slider of the same object.
    if (image) out.items.push_back({UiItemKind::Image, rect, transform, &object, scale});
    if (slider) out.items.push_back({UiItemKind::Slider, rect, transform, &object, scale});
    if (enabled_component<Text>(object)) out.items.push_back({UiItemKind::Text, rect, transform, &object, scale});
    // Whether a control is interactable is not asked here, so a disabled-looking button still
    // covers what lies beneath it.
    if ((image && image->raycastTarget) || slider || enabled_component<Button>(object))
        out.targets.push_back({rect, &object, transform.inverse()});

    for (GameObject* child : object.children()) add_element(*child, rect, transform, scale, out);
}

// The search ends at the first enabled canvas, so one nested below it is laid out as an ordinary
// element. A disabled canvas is passed through and its children are searched.
void collect_canvases(GameObject& object, std::vector<std::pair<Canvas*, GameObject*>>& out) {
    if (!object.active_self()) return;
    if (auto* canvas = enabled_component<Canvas>(object)) {
        out.emplace_back(canvas, &object);
        return;
    }
    for (GameObject* child : object.children()) collect_canvases(*child, out);
}

}  // namespace

void build_ui_frame(const std::vector<GameObject*>& roots, engine::Vector2 window, UiFrame& out) {
    out.clear();
    std::vector<std::pair<Canvas*, GameObject*>> canvases;
    for (GameObject* root : roots) collect_canvases(*root, canvases);
    // Stable, so canvases with equal sortingOrder keep their order in the hierarchy.
    std::stable_sort(canvases.begin(), canvases.end(),
                     [](const auto& a, const auto& b) { return a.first->sortingOrder < b.first->sortingOrder; });
    const PixelRect screen{0, 0, window.x, window.y};
    for (auto& [canvas, object] : canvases) {
        float scale = canvas_scale(canvas->referenceResolution, window);
        // The canvas object is the screen itself; its elements lay out inside it.
        if (auto* image = enabled_component<Image>(*object)) {
            out.items.push_back({UiItemKind::Image, screen, {}, object, scale});
            if (image->raycastTarget) out.targets.push_back({screen, object, {}});
        }
        if (enabled_component<Text>(*object)) out.items.push_back({UiItemKind::Text, screen, {}, object, scale});
        for (GameObject* child : object->children()) add_element(*child, screen, {}, scale, out);
    }
}

engine::Component* control_at(const UiFrame& frame, engine::Vector2 point) {
    for (auto it = frame.targets.rbegin(); it != frame.targets.rend(); ++it) {
        if (!it->contains(point)) continue;
        // The climb lets a press on a picture inside a button reach that button.
        for (GameObject* o = it->object; o; o = o->parent()) {
            if (auto* button = enabled_component<Button>(*o)) return button;
            if (auto* slider = enabled_component<Slider>(*o)) return slider;
            // Tested after the controls, so a Button or Slider on the canvas object itself still
            // counts.
            if (o->get_component<Canvas>()) break;
        }
        return nullptr;
    }
    return nullptr;
}

}  // namespace render
