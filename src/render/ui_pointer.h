// The mouse (or a touch, which SDL also reports as the mouse) on the UI: hover and press looks,
// clicks through Button::click() (the path the script driver's `click` takes) and slider drags.
// No GL. Called on the main thread between frames, with the frame laid out before the step.
#pragma once

#include "platform/engine/math.h"
#include "platform/engine/ref.h"
#include "platform/engine/ui.h"
#include "render/ui_layout.h"

namespace render {

enum class ButtonLook { Normal, Hovered, Pressed, Disabled };

class UiPointer {
public:
    void move(const UiFrame& frame, engine::Vector2 point);
    // A press on an interactable button arms it; a press on a slider starts a drag.
    void press(const UiFrame& frame, engine::Vector2 point);
    // A release over the armed button clicks it; elsewhere it only disarms it.
    void release(const UiFrame& frame, engine::Vector2 point);
    // The pointer left the window or the window lost focus: nothing stays hovered or armed.
    void cancel();

    ButtonLook look_of(const engine::Button& button) const;

private:
    void drag_to(const UiFrame& frame, engine::Vector2 point);

    engine::Ref<engine::Button> hovered_;
    engine::Ref<engine::Button> armed_;
    engine::Ref<engine::Slider> dragging_;
};

// What the window knows when it decides whether mouse look holds the pointer.
struct LookState {
    bool focused = false;        // the window has the keyboard focus
    bool world_view = false;     // the scene shows the voxel world through its camera, with mouse look
    bool time_running = false;   // game time runs (no pause, fail or complete panel froze it)
    bool alt_held = false;       // the player holds Alt to reach the on-screen buttons
};

// A raycast-target image or control of the frame covers the whole window: a full-screen ad, a
// panel or a menu is over the world.
bool window_covered(const UiFrame& frame, engine::Vector2 window_pixels);

// The pointer is held (captured, hidden) only while the player is in the world with nothing over
// it; whenever an ad, a panel or a menu is on screen, or Alt is held, it is free and visible.
bool holds_pointer_for_look(const LookState& state, const UiFrame& frame, engine::Vector2 window_pixels);

// Slider value for a pointer at x over a slider laid out in `rect`.
float slider_value_at(const engine::Slider& slider, const PixelRect& rect, float x);

}  // namespace render
