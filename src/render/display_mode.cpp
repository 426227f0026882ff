#include "render/display_mode.h"

#include <SDL.h>

#include <thread>

namespace render {

void DisplayModeSwitch::apply(SDL_Window* window, const DisplayMode& mode) {
    if (applied_ && mode == current_) return;
    if (!applied_ || mode.fullscreen != current_.fullscreen)
        SDL_SetWindowFullscreen(window, mode.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    if (!applied_ || mode.vsync != current_.vsync) {
        // Adaptive vsync where the driver has it (a late frame tears instead of waiting a whole
        // refresh), else plain vsync.
        if (!mode.vsync)
            SDL_GL_SetSwapInterval(0);
        else if (SDL_GL_SetSwapInterval(-1) != 0)
            SDL_GL_SetSwapInterval(1);
    }
    current_ = mode;
    applied_ = true;
}

void FramePacer::wait(int frames_per_second) {
    using clock = std::chrono::steady_clock;
    const clock::time_point now = clock::now();
    if (frames_per_second <= 0) {
        next_ = now;
        return;
    }
    const auto period = std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(1.0 / frames_per_second));
    if (next_ <= now) {
        // Behind (or the first frame): no sleep, the next deadline a period from now.
        next_ = now + period;
        return;
    }
    std::this_thread::sleep_until(next_);
    next_ += period;
}

}  // namespace render
