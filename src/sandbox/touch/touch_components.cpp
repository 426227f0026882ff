/*
 * Turns on-screen input into state of the touch kit: the joystick writes two axes and its knob
 * follows them, and a button presses a named button, a key or both.
 */
#include "sandbox/touch/touch_components.h"

#include <cmath>

#include "sandbox/touch/touch_kit.h"

namespace sandbox {

namespace {

// Null when no kit is set or the kit is not a TouchKit; input is then ignored.
TouchKit* desktop_kit() {
    return touch::has_kit() ? dynamic_cast<TouchKit*>(&touch::kit()) : nullptr;
}

}  // namespace

void TouchJoystick::drag(float x, float y) {
    // A round stick: the deflection is cut at the unit circle.
    const float length = std::sqrt(x * x + y * y);
    // A drag to (3, 4) has length 5 and becomes (0.6, 0.8), so the direction is kept.
    if (length > 1) {
        x /= length;
        y /= length;
    }
    if (TouchKit* kit = desktop_kit()) {
        kit->set_axis(xAxis, x);
        kit->set_axis(yAxis, y);
    }
}

void TouchJoystick::release() { drag(0, 0); }

void TouchJoystick::update() {
    // The knob reads the axes back, so it also moves when the keyboard sets them.
    if (!knob || !touch::has_kit()) return;
    knob->anchoredPosition = {touch::kit().axis(xAxis) * range, touch::kit().axis(yAxis) * range};
}

void TouchJoystick::bind(engine::TypeBinder<TouchJoystick>& b) {
    b.setting("xAxis", &TouchJoystick::xAxis)
        .setting("yAxis", &TouchJoystick::yAxis)
        .setting("knob", &TouchJoystick::knob)
        .setting("range", &TouchJoystick::range);
}

void TouchKitButton::Press() {
    TouchKit* kit = desktop_kit();
    if (!kit) return;
    // Released at once: the press still registers, but the button is not held.
    if (!buttonName.empty()) {
        kit->press_button(buttonName);
        kit->release_button(buttonName);
    }
    if (keyCode != 0) kit->press_key(keyCode);
}

void TouchKitButton::bind(engine::TypeBinder<TouchKitButton>& b) {
    b.setting("buttonName", &TouchKitButton::buttonName)
        .setting("keyCode", &TouchKitButton::keyCode)
        .handler("Press", &TouchKitButton::Press);
}

void register_touch_kit_types() {
    engine::register_type<TouchJoystick>("TouchJoystick");
    engine::register_type<TouchKitButton>("TouchKitButton");
}

}  // namespace sandbox
