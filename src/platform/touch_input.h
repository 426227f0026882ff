// The touch-input kit: virtual buttons by name, virtual keys by code and axes by name, as the
// on-screen joystick and buttons (and, on the desktop, the keyboard) report them.
//
// A press lands in the frame after it was made and counts as "down" for that frame only
// (button_down, key_down). Physics steps ask through the *_in_step forms: a press counts there
// in the first frame that asks from a physics step after the press, so a frame that runs no
// step (time scale 0, or a short frame) does not lose it. Axes hold their value until changed.
// Called on the main thread.
#pragma once

#include <string_view>

#include "platform/installed_service.h"

namespace touch {

class Kit {
public:
    static constexpr const char* kContractName = "the touch-input kit";
    virtual ~Kit() = default;

    virtual bool button_down(std::string_view name) = 0;
    virtual bool button_down_in_step(std::string_view name) = 0;
    virtual bool button(std::string_view name) = 0;   // held
    virtual bool key_down(int code) = 0;
    virtual bool key_down_in_step(int code) = 0;
    // -1..1; 0 for an axis nothing has moved (and for an empty name).
    virtual float axis(std::string_view name) = 0;
};

// The virtual key of the build control.
constexpr int kKeyB = 98;

inline Kit& kit() { return platform::InstalledService<Kit>::get(); }
inline bool has_kit() { return platform::InstalledService<Kit>::has(); }

}  // namespace touch
