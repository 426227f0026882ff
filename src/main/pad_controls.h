// What a gamepad does in the window. In play (while mouse look holds the pointer) the left
// stick walks and the right one looks, A jumps, X or the right trigger digs while held, the left
// trigger places, B throws a grenade (or closes a panel open over the game), Y opens the
// inventory, the shoulder buttons pick the voxel before or after, and Start or Back pauses. In
// the menus and panels the D-pad (or the left stick) moves the UI focus, A confirms, B goes
// back, the shoulders go round the controls and Start is the pause key. Main thread, between
// frames.
#pragma once

#include "engine/runtime.h"
#include "render/gamepad.h"
#include "render/ui_focus.h"
#include "render/ui_layout.h"

namespace brickyard {

// The right stick's look speed at full lean, in mouse pixels a second (the player turns by its
// degrees per pixel and the settings panel's sensitivity, as with the mouse).
constexpr float kPadLookPixelsPerSecond = 900;

class PadControls {
public:
    void on_event(const render::PadEvent& event, bool playing, const render::UiFrame& frame, render::UiFocus& focus,
                  engine::InputState& input);
    // Once a frame before the step: the sticks into the walk axes and the look, a held dig.
    // `seconds` is the last frame's time.
    void each_frame(const render::Gamepads& pads, bool playing, double seconds, engine::InputState& input);

private:
    bool walking_ = false;   // the walk axes hold the stick's values
};

// A key as a pad button stands in for it: down (in the next frame) and held until released.
void set_key(engine::InputState& input, engine::Key key, bool down);

}  // namespace brickyard
