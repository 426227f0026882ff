/*
 * Opens SDL's video subsystem, a window and its GL context in that order, and takes them down in
 * reverse. The constructor undoes by hand what it has opened before it throws, because the
 * destructor does not run for an object whose constructor failed. Sizes come in two units, window
 * coordinates and drawable pixels, and pixel_scale gives the ratio between them.
 */
#include "render/gl_window.h"

#include <SDL.h>
#include <epoxy/gl.h>

namespace render {

namespace {

constexpr const char* kHeadlessHint = "; run `brickyard headless --script FILE` where there is no display";

}  // namespace

GlWindow::GlWindow(const WindowOptions& options) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
        throw WindowError(std::string("no display: SDL could not start its video driver (") + SDL_GetError() + ")" +
                          kHeadlessHint);
    // Without a display SDL falls back to a driver that draws nowhere; only take one when asked.
    std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    const char* requested = SDL_getenv("SDL_VIDEODRIVER");
    // A driver that draws nowhere is accepted only if SDL_VIDEODRIVER is exactly its name; a list
    // such as "x11,dummy" does not match and ends in the error.
    if ((driver == "offscreen" || driver == "dummy") && !(requested && driver == requested)) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        throw WindowError("no display: neither X11 nor Wayland could be reached (DISPLAY / WAYLAND_DISPLAY)" +
                          std::string(kHeadlessHint));
    }
    // SDL reads these attributes while it creates the window and the context, so they have to be
    // set before both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 0);
#ifdef BRICKYARD_GL_CHECKS
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_DEBUG_FLAG);
#endif
    window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options.width,
                               options.height, SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window_) {
        // Copied before the shutdown, since later SDL calls may overwrite the error text.
        std::string error = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        throw WindowError("no window: SDL could not create an OpenGL window (" + error + ")" + kHeadlessHint);
    }
    SDL_SetWindowMinimumSize(window_, options.min_width, options.min_height);
    context_ = SDL_GL_CreateContext(window_);
    // The version is ten times the major number plus the minor, so 3.3 is 33, and 21 makes the
    // message say OpenGL 2.1. It can be asked only with a context current, which the test before
    // it ensures.
    if (!context_ || epoxy_gl_version() < 33) {
        std::string error = context_ ? "the driver offers OpenGL " + std::to_string(epoxy_gl_version() / 10) + "." +
                                           std::to_string(epoxy_gl_version() % 10)
                                     : SDL_GetError();
        if (context_) SDL_GL_DeleteContext(context_);
        SDL_DestroyWindow(window_);
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        throw WindowError("no OpenGL 3.3 core context (" + error + ")" + kHeadlessHint);
    }
    // Late swaps tear rather than stall when adaptive vsync is offered; plain vsync otherwise.
    if (options.vsync && SDL_GL_SetSwapInterval(-1) != 0) SDL_GL_SetSwapInterval(1);
    if (!options.vsync) SDL_GL_SetSwapInterval(0);
}

GlWindow::~GlWindow() {
    SDL_GL_DeleteContext(context_);
    SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

int GlWindow::pixel_width() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    return w;
}

int GlWindow::pixel_height() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    return h;
}

engine::Vector2 GlWindow::pixel_scale() const {
    int w = 0, h = 0, pw = 0, ph = 0;
    SDL_GetWindowSize(window_, &w, &h);
    SDL_GL_GetDrawableSize(window_, &pw, &ph);
    // A 1280-wide window with a 2560-pixel drawable gives 2.0; a window size of zero gives 1
    // instead of a division by zero.
    return {w > 0 ? float(pw) / float(w) : 1.0f, h > 0 ? float(ph) / float(h) : 1.0f};
}

void GlWindow::swap() { SDL_GL_SwapWindow(window_); }

void GlWindow::set_pointer_captured(bool captured) {
    // captured_ changes only once SDL accepts the switch, so after a refusal the same request is
    // tried again on the next call.
    if (captured == captured_) return;
    // Some drivers refuse relative mode (no pointer grab); the pointer then stays free.
    if (SDL_SetRelativeMouseMode(captured ? SDL_TRUE : SDL_FALSE) == 0) captured_ = captured;
}

void GlWindow::set_screen_saver(bool allowed) {
    if (allowed)
        SDL_EnableScreenSaver();
    else
        SDL_DisableScreenSaver();
}

}  // namespace render
