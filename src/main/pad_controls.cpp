#include "main/pad_controls.h"

#include "platform/touch_input.h"
#include "sandbox/touch/touch_kit.h"

namespace brickyard {

using render::FocusMove;
using render::PadButton;

namespace {

sandbox::TouchKit* desktop_kit() {
    return touch::has_kit() ? dynamic_cast<sandbox::TouchKit*>(&touch::kit()) : nullptr;
}

void press_kit_button(const char* name) {
    if (sandbox::TouchKit* kit = desktop_kit()) kit->press_button(name);
}

void on_play_event(const render::PadEvent& event, const render::UiFrame& frame, render::UiFocus& focus,
                   engine::InputState& input) {
    using engine::Key;
    switch (event.button) {
        case PadButton::A:
            if (event.down) press_kit_button("Jump");
            return;
        case PadButton::LeftTrigger:
            if (event.down) press_kit_button("Place");
            return;
        case PadButton::B:
            // A panel over the game (the inventory) closes first; otherwise B throws.
            if (event.down && focus.back(frame)) return;
            set_key(input, Key::G, event.down);
            return;
        case PadButton::Y: set_key(input, Key::I, event.down); return;
        case PadButton::Start:
        case PadButton::Back: set_key(input, Key::Escape, event.down); return;
        case PadButton::LeftShoulder:
            if (event.down) input.mouse_wheel += 1;
            return;
        case PadButton::RightShoulder:
            if (event.down) input.mouse_wheel -= 1;
            return;
        default: return;   // X and the right trigger dig while held (each_frame)
    }
}

void on_menu_event(const render::PadEvent& event, const render::UiFrame& frame, render::UiFocus& focus,
                   engine::InputState& input) {
    if (event.button == PadButton::Start) {
        // The pause key, unless it closed a panel (the pause panel's resume among them).
        if (!event.down || !focus.back(frame)) set_key(input, engine::Key::Escape, event.down);
        return;
    }
    if (!event.down) return;
    switch (event.button) {
        case PadButton::DpadUp: focus.move(frame, FocusMove::Up); return;
        case PadButton::DpadDown: focus.move(frame, FocusMove::Down); return;
        case PadButton::DpadLeft: focus.move(frame, FocusMove::Left); return;
        case PadButton::DpadRight: focus.move(frame, FocusMove::Right); return;
        case PadButton::LeftShoulder: focus.move(frame, FocusMove::Previous); return;
        case PadButton::RightShoulder: focus.move(frame, FocusMove::Next); return;
        case PadButton::A:
            // Nothing focused yet: the first press shows where the focus starts.
            if (!focus.confirm(frame)) focus.move(frame, FocusMove::Next);
            return;
        case PadButton::B:
        case PadButton::Back: focus.back(frame); return;
        default: return;
    }
}

}  // namespace

void set_key(engine::InputState& input, engine::Key key, bool down) {
    const int k = static_cast<int>(key);
    if (down && !input.held[k]) input.down[k] = true;
    if (!down && input.held[k]) input.up[k] = true;
    input.held[k] = down;
}

void PadControls::on_event(const render::PadEvent& event, bool playing, const render::UiFrame& frame,
                           render::UiFocus& focus, engine::InputState& input) {
    if (playing) {
        if (!event.from_stick) on_play_event(event, frame, focus, input);
        return;
    }
    on_menu_event(event, frame, focus, input);
}

void PadControls::each_frame(const render::Gamepads& pads, bool playing, double seconds, engine::InputState& input) {
    sandbox::TouchKit* kit = desktop_kit();
    if (!playing) {
        // Out of play the stick walks the menus: the player stands still.
        if (walking_ && kit) {
            kit->set_axis(sandbox::TouchKit::kHorizontal, 0);
            kit->set_axis(sandbox::TouchKit::kVertical, 0);
        }
        walking_ = false;
        return;
    }
    const engine::Vector2 walk = pads.left_stick(), look = pads.right_stick();
    if (kit && (walking_ || walk.x != 0 || walk.y != 0)) {
        kit->set_axis(sandbox::TouchKit::kHorizontal, walk.x);
        kit->set_axis(sandbox::TouchKit::kVertical, walk.y);
        walking_ = walk.x != 0 || walk.y != 0;
    }
    const float pixels = kPadLookPixelsPerSecond * float(seconds);
    input.mouse_delta = input.mouse_delta + engine::Vector2{look.x * pixels, look.y * pixels};
    // The kit's dig is a tap that digs on until its voxel breaks: tapped every frame while held,
    // it digs on into the next voxel too, as a held mouse button does.
    if (pads.held(PadButton::X) || pads.held(PadButton::RightTrigger)) press_kit_button("Dig");
}

}  // namespace brickyard
