// The window's display settings from the settings panel: fullscreen (on the desktop's own
// resolution, so the mode never changes under other windows), vsync and a frame cap. Applied
// when they change, between frames. Main thread, context current.
#pragma once

#include <chrono>

struct SDL_Window;

namespace render {

struct DisplayMode {
    bool fullscreen = false;
    bool vsync = true;
    int frame_cap = 0;   // frames per second; 0 is no cap
    friend bool operator==(const DisplayMode&, const DisplayMode&) = default;
};

class DisplayModeSwitch {
public:
    // Applies what changed since the last call (everything at the first).
    void apply(SDL_Window* window, const DisplayMode& mode);

private:
    bool applied_ = false;
    DisplayMode current_;
};

// Holds frames to the cap: waits until a frame's share of a second has passed since the last
// frame's deadline. A late frame starts the count again instead of rushing the next ones.
class FramePacer {
public:
    void wait(int frames_per_second);

private:
    std::chrono::steady_clock::time_point next_{};
};

}  // namespace render
