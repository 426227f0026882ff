/*
 * Turns pointer positions into button clicks and slider values, and decides when mouse look may
 * hold the pointer. move, press and release ask control_at for the control under the point; press
 * picks what is armed or dragged, and release ends both. Slider values are read off the rectangles
 * of the frame passed in.
 */
#include "render/ui_pointer.h"

#include <algorithm>
#include <iterator>

namespace render {

using engine::Button;
using engine::Slider;

// A rect without width gives minValue. At x = 150 on a rect starting at 100 and 200 wide, t is
// 0.25, so a 0 to 10 slider gets 2.5.
float slider_value_at(const Slider& slider, const PixelRect& rect, float x) {
    float t = rect.w > 0 ? std::clamp((x - rect.x) / rect.w, 0.0f, 1.0f) : 0.0f;
    return slider.minValue + (slider.maxValue - slider.minValue) * t;
}

bool window_covered(const UiFrame& frame, engine::Vector2 window_pixels) {
    // Half a pixel of slack: a stretched rectangle's edges are computed in floats.
    const engine::Vector2 corners[] = {{0.5f, 0.5f},
                                       {window_pixels.x - 0.5f, 0.5f},
                                       {0.5f, window_pixels.y - 0.5f},
                                       {window_pixels.x - 0.5f, window_pixels.y - 0.5f}};
    // One target has to hold all four corners; two that cover half the window each do not count.
    return std::any_of(frame.targets.begin(), frame.targets.end(), [&](const UiHitTarget& target) {
        return std::all_of(std::begin(corners), std::end(corners), [&](engine::Vector2 c) { return target.contains(c); });
    });
}

bool holds_pointer_for_look(const LookState& state, const UiFrame& frame, engine::Vector2 window_pixels) {
    return state.focused && state.world_view && state.time_running && !state.alt_held &&
           !window_covered(frame, window_pixels);
}

void UiPointer::move(const UiFrame& frame, engine::Vector2 point) {
    hovered_ = dynamic_cast<Button*>(control_at(frame, point));
    if (dragging_) drag_to(frame, point);
}

void UiPointer::press(const UiFrame& frame, engine::Vector2 point) {
    engine::Component* control = control_at(frame, point);
    hovered_ = dynamic_cast<Button*>(control);
    armed_ = nullptr;
    dragging_ = nullptr;
    if (auto* button = dynamic_cast<Button*>(control); button && button->interactable) armed_ = button;
    if (auto* slider = dynamic_cast<Slider*>(control); slider && slider->interactable) {
        dragging_ = slider;
        drag_to(frame, point);
    }
}

void UiPointer::release(const UiFrame& frame, engine::Vector2 point) {
    if (dragging_) drag_to(frame, point);
    dragging_ = nullptr;
    Button* armed = armed_.get();
    // Emptied before click(), so whatever the click sets off finds no button armed.
    armed_ = nullptr;
    if (armed && control_at(frame, point) == armed) armed->click();
}

void UiPointer::cancel() {
    hovered_ = nullptr;
    armed_ = nullptr;
    dragging_ = nullptr;
}

ButtonLook UiPointer::look_of(const Button& button) const {
    if (!button.interactable) return ButtonLook::Disabled;
    // Dragged off, an armed button falls back to Hovered: a release there would not click it.
    if (armed_.get() == &button) return hovered_.get() == &button ? ButtonLook::Pressed : ButtonLook::Hovered;
    if (hovered_.get() == &button) return ButtonLook::Hovered;
    return ButtonLook::Normal;
}

// Callers make sure dragging_ is set. to_rect undoes rotation, so a turned slider follows its own
// axis; with no target in the frame the value stays.
void UiPointer::drag_to(const UiFrame& frame, engine::Vector2 point) {
    Slider* slider = dragging_.get();
    for (const UiHitTarget& target : frame.targets) {
        if (target.object != &slider->game_object()) continue;
        slider->set_value(slider_value_at(*slider, target.rect, target.to_rect.apply(point).x));
        return;
    }
}

}  // namespace render
