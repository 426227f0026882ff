// Gamepads through SDL's game controller API: every attached controller is opened (and those
// plugged in later), its buttons and triggers become PadEvents and its sticks are read with a
// dead zone. The left stick also flicks like the D-pad (events marked `from_stick`), so menus
// can be walked with either. VirtualPad drives a controller of SDL's own (no device needed):
// the window's scripted pad input and its tests. Main thread, between frames.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/engine/math.h"

union SDL_Event;
struct _SDL_GameController;
struct _SDL_Joystick;

namespace render {

enum class PadButton : uint8_t {
    A, B, X, Y, Back, Start, LeftShoulder, RightShoulder, DpadUp, DpadDown, DpadLeft, DpadRight, LeftTrigger,
    RightTrigger, Count
};

struct PadEvent {
    PadButton button = PadButton::A;
    bool down = true;
    bool from_stick = false;   // a left-stick flick standing in for the D-pad
};

// -1..1 with `zone` cut out at the centre and the rest stretched back to the full range.
float dead_zone(float value, float zone);

// The D-pad direction a left stick at (x, y) points to (y up), or none inside the flick radius.
std::optional<PadButton> stick_direction(engine::Vector2 stick);

class Gamepads {
public:
    static constexpr float kStickDeadZone = 0.2f;
    static constexpr float kTriggerPress = 0.5f;   // a trigger past this counts as pressed

    // Starts SDL's game controller subsystem and opens what is attached.
    Gamepads();
    ~Gamepads();
    Gamepads(const Gamepads&) = delete;
    Gamepads& operator=(const Gamepads&) = delete;

    // Opens and closes controllers as they come and go; appends the event's presses and
    // releases to `out`. False when the event was no controller's.
    bool handle_event(const SDL_Event& event, std::vector<PadEvent>& out);

    // Sticks of all open controllers together, after the dead zone, y up.
    engine::Vector2 left_stick() const;
    engine::Vector2 right_stick() const;
    bool held(PadButton button) const { return held_[std::size_t(button)]; }
    std::size_t open_count() const { return open_.size(); }

private:
    void open(int device_index);
    void set_held(PadButton button, bool down, bool from_stick, std::vector<PadEvent>& out);

    bool initialised_ = false;
    std::vector<_SDL_GameController*> open_;
    std::array<float, 6> axes_{};   // SDL's axis order: left x, left y, right x, right y, triggers
    std::array<bool, std::size_t(PadButton::Count)> held_{};
    std::optional<PadButton> stick_flick_;
};

// A virtual controller attached to SDL: its buttons and axes show up as a real controller's.
class VirtualPad {
public:
    // Throws std::runtime_error when SDL cannot attach one.
    VirtualPad();
    ~VirtualPad();
    VirtualPad(const VirtualPad&) = delete;
    VirtualPad& operator=(const VirtualPad&) = delete;

    // A control by name: the buttons "a", "b", "x", "y", "back", "start", "lb", "rb", "up",
    // "down", "left", "right" (down above 0.5) and the axes "leftx", "lefty", "rightx", "righty"
    // (-1..1, y down as SDL has it), "lt", "rt" (0..1). False for an unknown name.
    bool set(std::string_view name, float value);
    static bool knows(std::string_view name);

private:
    _SDL_Joystick* joystick_ = nullptr;
    int device_index_ = -1;
};

}  // namespace render
