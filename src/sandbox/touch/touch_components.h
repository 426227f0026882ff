// The kit's pieces in a scene: the on-screen joystick (its knob follows the two axes; the
// window drags it with the mouse or a touch) and on-screen kit buttons (a UI button bound to
// TouchKitButton.Press presses the kit's virtual button or key).
#pragma once

#include <string>

#include "platform/engine/engine.h"

namespace sandbox {

class TouchJoystick : public engine::Component {
public:
    std::string xAxis = "Horizontal";
    std::string yAxis = "Vertical";
    engine::Ref<engine::RectTransform> knob;
    // How far the knob travels from the centre at full deflection, in canvas units.
    float range = 90;

    // A drag at this offset from the centre, in units of the base's half size (the window).
    void drag(float x, float y);
    void release();

    static void bind(engine::TypeBinder<TouchJoystick>& b);

protected:
    void update() override;
};

class TouchKitButton : public engine::Component {
public:
    std::string buttonName;   // virtual button pressed, when set
    int keyCode = 0;          // virtual key pressed, when not 0

    void Press();
    static void bind(engine::TypeBinder<TouchKitButton>& b);
};

void register_touch_kit_types();

}  // namespace sandbox
