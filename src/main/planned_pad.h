// Gamepad input the window makes by itself on a virtual controller (`play --pad`), the way
// --press clicks: for tests that walk the game with a pad under Xvfb.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace brickyard {

// One control set to a value once `after` seconds (real time) have run.
struct PlannedPadInput {
    std::string control;   // a button ("a", "rb", "down", ...) or an axis ("leftx", "rt", ...)
    float value = 0;       // a button is down above 0.5
    double after = 0;
};

// How long a bare "BUTTON@SECONDS" holds the button: a few frames, as a quick press.
constexpr double kPadPressSeconds = 0.15;

// "CONTROL@SECONDS" presses a button (down, and up kPadPressSeconds later); "CONTROL=VALUE@SECONDS"
// sets a button or an axis until it is set again. Items are comma-separated and in time order;
// times are 0 to 1e6 and values -1 to 1. The result is sorted by time (the releases of presses
// among the rest); nothing when malformed. Control names are checked by the window.
std::optional<std::vector<PlannedPadInput>> parse_pad_plan(const std::string& text);

}  // namespace brickyard
