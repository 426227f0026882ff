/*
 * Turns SDL controller events into press and release events and stick readings, and can drive a
 * virtual controller by name. Open pads feed one shared state: a held flag per button, the latest
 * raw axis values and at most one stick flick. SDL events enter through handle_event, which
 * updates that state and appends only the changes to the caller's list, while the sticks are read
 * at any moment from the stored axes. The virtual pad writes its values into SDL, so they come
 * back through the same event path as a real pad's.
 */
#include "render/gamepad.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace render {

namespace {

// How far the left stick must lean to flick the focus, and how far back it must come to flick
// again: apart, so a stick held near the edge does not chatter.
constexpr float kFlickOut = 0.6f;
constexpr float kFlickBack = 0.4f;

// Buttons with no PadButton, such as the guide button, give nothing. The triggers are missing here
// because SDL reports them as axes.
std::optional<PadButton> from_sdl_button(int button) {
    switch (button) {
        case SDL_CONTROLLER_BUTTON_A: return PadButton::A;
        case SDL_CONTROLLER_BUTTON_B: return PadButton::B;
        case SDL_CONTROLLER_BUTTON_X: return PadButton::X;
        case SDL_CONTROLLER_BUTTON_Y: return PadButton::Y;
        case SDL_CONTROLLER_BUTTON_BACK: return PadButton::Back;
        case SDL_CONTROLLER_BUTTON_START: return PadButton::Start;
        case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return PadButton::LeftShoulder;
        case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return PadButton::RightShoulder;
        case SDL_CONTROLLER_BUTTON_DPAD_UP: return PadButton::DpadUp;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return PadButton::DpadDown;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return PadButton::DpadLeft;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return PadButton::DpadRight;
        default: return std::nullopt;
    }
}

// The raw range is lopsided: -32768 / 32767 falls just below -1, hence the clamp.
float axis_value(Sint16 raw) { return std::clamp(float(raw) / 32767.0f, -1.0f, 1.0f); }

}  // namespace

// Rescales what lies beyond the zone so the output grows from 0 at its edge instead of jumping:
// with zone 0.2, 0.6 gives (0.6 - 0.2) / 0.8 = 0.5, and -0.6 gives -0.5. The negated test also
// sends NaN to 0, and a zone of 1 or more returns before the division.
float dead_zone(float value, float zone) {
    const float size = std::fabs(value);
    if (!(size > zone) || zone >= 1) return 0;
    return std::copysign(std::min((size - zone) / (1 - zone), 1.0f), value);
}

// Takes y as up. The larger component decides, not the length, so (0.5, 0.5) is no flick; an exact
// diagonal such as (0.7, 0.7) counts as vertical.
std::optional<PadButton> stick_direction(engine::Vector2 stick) {
    if (std::max(std::fabs(stick.x), std::fabs(stick.y)) < kFlickOut) return std::nullopt;
    if (std::fabs(stick.x) > std::fabs(stick.y)) return stick.x > 0 ? PadButton::DpadRight : PadButton::DpadLeft;
    return stick.y > 0 ? PadButton::DpadUp : PadButton::DpadDown;
}

Gamepads::Gamepads() {
    initialised_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
    if (!initialised_) return;   // no pads: keyboard and mouse only
    for (int i = 0; i < SDL_NumJoysticks(); ++i) open(i);
}

Gamepads::~Gamepads() {
    for (SDL_GameController* pad : open_) SDL_GameControllerClose(pad);
    if (initialised_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

// Takes a device index, not an instance id. Joysticks that SDL has no controller mapping for are
// skipped.
void Gamepads::open(int device_index) {
    if (!SDL_IsGameController(device_index)) return;
    SDL_GameController* pad = SDL_GameControllerOpen(device_index);
    if (!pad) return;
    // SDL reports an attached pad again as added; it hands back the same controller.
    if (std::find(open_.begin(), open_.end(), pad) != open_.end()) {
        // SDL counts opens, so this drops the extra one and leaves one close owed for each entry
        // in open_.
        SDL_GameControllerClose(pad);
        return;
    }
    open_.push_back(pad);
}

// Reports changes only, so the stream of motion events from a trigger held past its threshold
// yields a single press.
void Gamepads::set_held(PadButton button, bool down, bool from_stick, std::vector<PadEvent>& out) {
    bool& held = held_[std::size_t(button)];
    if (held == down) return;
    held = down;
    out.push_back({button, down, from_stick});
}

bool Gamepads::handle_event(const SDL_Event& e, std::vector<PadEvent>& out) {
    switch (e.type) {
        case SDL_CONTROLLERDEVICEADDED: open(e.cdevice.which); return true;
        // Here `which` is an instance id, whereas in the added event it is a device index.
        case SDL_CONTROLLERDEVICEREMOVED: {
            SDL_GameController* pad = SDL_GameControllerFromInstanceID(e.cdevice.which);
            if (auto it = std::find(open_.begin(), open_.end(), pad); pad && it != open_.end()) {
                SDL_GameControllerClose(pad);
                open_.erase(it);
            }
            // Nothing stays held from a pad that is gone.
            for (std::size_t b = 0; b < held_.size(); ++b) set_held(PadButton(b), false, false, out);
            // No motion event will follow to bring the axes back to rest, so the last lean would
            // otherwise persist.
            axes_.fill(0);
            stick_flick_.reset();
            return true;
        }
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            if (auto button = from_sdl_button(e.cbutton.button))
                set_held(*button, e.type == SDL_CONTROLLERBUTTONDOWN, false, out);
            return true;
        case SDL_CONTROLLERAXISMOTION: {
            const int axis = e.caxis.axis;
            if (axis < 0 || axis >= int(axes_.size())) return true;
            axes_[std::size_t(axis)] = axis_value(e.caxis.value);
            if (axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT || axis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT) {
                set_held(axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT ? PadButton::LeftTrigger : PadButton::RightTrigger,
                         axes_[std::size_t(axis)] > kTriggerPress, false, out);
                return true;
            }
            if (axis == SDL_CONTROLLER_AXIS_LEFTX || axis == SDL_CONTROLLER_AXIS_LEFTY) {
                // SDL's y axis grows downward; negated, up is positive as stick_direction expects.
                const engine::Vector2 stick{axes_[0], -axes_[1]};
                // A flick lasts until both components are under kFlickBack: leaning right to 0.7
                // presses, easing to 0.5 does nothing, 0.3 releases. Rolling the stick round to
                // another direction without passing near the centre keeps the first one. Flicks
                // bypass held_, so they don't disturb a D-pad button's state.
                if (stick_flick_ && std::max(std::fabs(stick.x), std::fabs(stick.y)) < kFlickBack) {
                    out.push_back({*stick_flick_, false, true});
                    stick_flick_.reset();
                } else if (!stick_flick_) {
                    if ((stick_flick_ = stick_direction(stick))) out.push_back({*stick_flick_, true, true});
                }
            }
            return true;
        }
        // False means the event is not a controller's; handled kinds answer true even when they
        // add nothing to out.
        default: return false;
    }
}

// The dead zone applies to each axis alone, so a slight sideways drift while pushing forward reads
// as x = 0.
engine::Vector2 Gamepads::left_stick() const {
    return {dead_zone(axes_[0], kStickDeadZone), -dead_zone(axes_[1], kStickDeadZone)};
}

engine::Vector2 Gamepads::right_stick() const {
    return {dead_zone(axes_[2], kStickDeadZone), -dead_zone(axes_[3], kStickDeadZone)};
}

// A constructor that throws never reaches the destructor, so each failure undoes the steps before
// it.
VirtualPad::VirtualPad() {
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
        throw std::runtime_error(std::string("no game controller subsystem: ") + SDL_GetError());
    device_index_ = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                              SDL_CONTROLLER_BUTTON_MAX, 0);
    if (device_index_ < 0) {
        // Copied before the cleanup calls, which may overwrite SDL's error text.
        const std::string error = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
        throw std::runtime_error("no virtual game controller: " + error);
    }
    joystick_ = SDL_JoystickOpen(device_index_);
    if (!joystick_) {
        const std::string error = SDL_GetError();
        SDL_JoystickDetachVirtual(device_index_);
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
        throw std::runtime_error("the virtual game controller would not open: " + error);
    }
}

// Device indices shift as devices come and go, so the one from attaching may be stale. The
// instance id stays fixed, and is read while the joystick is still open.
VirtualPad::~VirtualPad() {
    const SDL_JoystickID id = SDL_JoystickInstanceID(joystick_);
    SDL_JoystickClose(joystick_);
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
        if (SDL_JoystickGetDeviceInstanceID(i) == id) SDL_JoystickDetachVirtual(i);
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

namespace {

constexpr std::pair<std::string_view, int> kPadButtons[] = {
    {"a", SDL_CONTROLLER_BUTTON_A},
    {"b", SDL_CONTROLLER_BUTTON_B},
    {"x", SDL_CONTROLLER_BUTTON_X},
    {"y", SDL_CONTROLLER_BUTTON_Y},
    {"back", SDL_CONTROLLER_BUTTON_BACK},
    {"start", SDL_CONTROLLER_BUTTON_START},
    {"lb", SDL_CONTROLLER_BUTTON_LEFTSHOULDER},
    {"rb", SDL_CONTROLLER_BUTTON_RIGHTSHOULDER},
    {"up", SDL_CONTROLLER_BUTTON_DPAD_UP},
    {"down", SDL_CONTROLLER_BUTTON_DPAD_DOWN},
    {"left", SDL_CONTROLLER_BUTTON_DPAD_LEFT},
    {"right", SDL_CONTROLLER_BUTTON_DPAD_RIGHT},
};
// Axis values keep SDL's signs: "lefty" at 1 is down, which left_stick() answers as y = -1.
constexpr std::pair<std::string_view, int> kPadAxes[] = {
    {"leftx", SDL_CONTROLLER_AXIS_LEFTX},   {"lefty", SDL_CONTROLLER_AXIS_LEFTY},
    {"rightx", SDL_CONTROLLER_AXIS_RIGHTX}, {"righty", SDL_CONTROLLER_AXIS_RIGHTY},
    {"lt", SDL_CONTROLLER_AXIS_TRIGGERLEFT}, {"rt", SDL_CONTROLLER_AXIS_TRIGGERRIGHT},
};

}  // namespace

bool VirtualPad::knows(std::string_view name) {
    for (const auto& [n, b] : kPadButtons)
        if (n == name) return true;
    for (const auto& [n, a] : kPadAxes)
        if (n == name) return true;
    return false;
}

// SDL applies the value at its next joystick update, for instance while polling events, not at
// once. Names match exactly, and an unknown one changes nothing and answers false.
bool VirtualPad::set(std::string_view name, float value) {
    for (const auto& [n, button] : kPadButtons) {
        if (n != name) continue;
        SDL_JoystickSetVirtualButton(joystick_, button, value > 0.5f ? 1 : 0);
        return true;
    }
    for (const auto& [n, axis] : kPadAxes) {
        if (n != name) continue;
        // Clamping first keeps the product within Sint16: 2 becomes 32767, and -1 becomes -32767,
        // which axis_value turns back into exactly -1.
        SDL_JoystickSetVirtualAxis(joystick_, axis, Sint16(std::lround(std::clamp(value, -1.0f, 1.0f) * 32767)));
        return true;
    }
    return false;
}

}  // namespace render
