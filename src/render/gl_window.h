// The desktop window: SDL2 video, a resizable window and an OpenGL 3.3 core context.
#pragma once

#include <stdexcept>
#include <string>

#include "platform/engine/math.h"

struct SDL_Window;

namespace render {

// Opening failed: no display, or no OpenGL 3.3 core context. The message names what is missing.
class WindowError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct WindowOptions {
    std::string title = "Brickyard";
    int width = 1280;
    int height = 720;
    bool vsync = true;
    // The window cannot be made smaller than this: the HUD and the menus are laid out for it.
    int min_width = 640;
    int min_height = 360;
};

// One window with its GL context, current on the thread that opened it (the main thread).
class GlWindow {
public:
    // Throws WindowError when SDL has no video device or the context is not GL 3.3 core.
    explicit GlWindow(const WindowOptions& options);
    ~GlWindow();
    GlWindow(const GlWindow&) = delete;
    GlWindow& operator=(const GlWindow&) = delete;

    // Size of the drawable in pixels (differs from the window size on high-density screens).
    int pixel_width() const;
    int pixel_height() const;
    // Pixels per window coordinate, to map mouse positions into drawable pixels.
    engine::Vector2 pixel_scale() const;
    void swap();
    void set_screen_saver(bool allowed);
    // Relative mouse mode: the pointer is hidden and held in the window, and motion keeps
    // arriving however far the mouse moves (mouse look). Off shows the pointer again.
    void set_pointer_captured(bool captured);
    bool pointer_captured() const { return captured_; }
    SDL_Window* sdl_window() const { return window_; }

private:
    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    bool captured_ = false;
};

}  // namespace render
