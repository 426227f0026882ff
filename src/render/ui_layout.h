// Where the UI elements of a frame are, in window pixels, and which one a press lands on.
// Pure layout: no GL, so it is tested and timed without a window. Called on the main thread.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/engine/math.h"

namespace engine {
class Component;
class GameObject;
class RectTransform;
}  // namespace engine

namespace render {

// A rectangle in drawable pixels, origin bottom left (as mouse_position() reports).
struct PixelRect {
    float x = 0, y = 0, w = 0, h = 0;
    bool contains(engine::Vector2 p) const { return p.x >= x && p.x < x + w && p.y >= y && p.y < y + h; }
    friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// Pixels per canvas unit: the whole reference rectangle fits in the window, so a layout made
// for the reference resolution holds at any size; anchors stretch what should stretch.
float canvas_scale(engine::Vector2 reference_resolution, engine::Vector2 window_pixels);

// A child's rectangle inside its parent's: the anchors span a part of the parent, the size is
// that span plus sizeDelta, and the pivot sits at anchoredPosition from the anchors' pivot point.
PixelRect layout_rect(const PixelRect& parent, const engine::RectTransform& rect, float scale);

enum class UiItemKind : uint8_t { Image, Text, Slider };

// `rect` is laid out without rotation; `transform` then turns and scales it (and everything
// below its object) about the pivots of the object and its parents, in pixels.
struct UiItem {
    UiItemKind kind = UiItemKind::Image;
    PixelRect rect;
    engine::Affine2 transform;
    engine::GameObject* object = nullptr;   // valid for the frame the item was built in
    float scale = 1;                        // pixels per canvas unit of its canvas
};

// Something a press can land on: a raycast-target image, a button or a slider.
struct UiHitTarget {
    PixelRect rect;
    engine::GameObject* object = nullptr;
    engine::Affine2 to_rect;   // window pixels to the unrotated layout of `rect`
    bool contains(engine::Vector2 p) const { return rect.contains(to_rect.apply(p)); }
};

struct UiFrame {
    std::vector<UiItem> items;          // draw order: canvases by sortingOrder, then hierarchy
    std::vector<UiHitTarget> targets;   // same order: the last one holding a point is on top
    void clear() {
        items.clear();
        targets.clear();
    }
};

// Lays out every active canvas among the roots (and their active, enabled elements) for a
// window of this many pixels. A canvas is the highest object of a branch carrying one.
void build_ui_frame(const std::vector<engine::GameObject*>& roots, engine::Vector2 window_pixels, UiFrame& out);

// The control under a point: the topmost target's own or nearest ancestor's Button or Slider,
// or nullptr (also when the topmost target is a plain image that covers controls below it).
engine::Component* control_at(const UiFrame& frame, engine::Vector2 point);

}  // namespace render
