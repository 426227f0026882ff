#include "main/window_main.h"

#include <cstdlib>
#include <iostream>

#ifdef BRICKYARD_HAS_WINDOW
#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <optional>

#include "platform/engine/application.h"
#include "render/gl_window.h"
#include "render/input_map.h"
#include "render/mixer_audio.h"
#include "render/screenshot.h"
#include "render/ui_layout.h"
#include "render/ui_pointer.h"
#include "render/ui_renderer.h"
#include "platform/engine/particles.h"
#include "platform/engine/render_events.h"
#include "platform/voxel_world.h"
#include "render/particle_renderer.h"
#include "render/world_renderer.h"
#endif

namespace brickyard {

#ifdef BRICKYARD_HAS_WINDOW

namespace {

// The world's camera as the render pipeline announces it, with the far plane the world
// renderer draws to (so the particles' depth test agrees with the world's depth).
engine::RenderCamera render_camera(const world::VoxelWorld& world, int width, int height) {
    const world::CameraView& view = *world.camera();
    engine::RenderCamera camera;
    camera.position = view.position;
    camera.forward = view.forward;
    camera.up = view.up;
    camera.vertical_fov_degrees = view.vertical_fov_degrees;
    camera.aspect = height > 0 ? float(width) / float(height) : view.aspect;
    camera.near_plane = view.near_plane;
    const float view_distance = float(world.settings().view_distance * world::kChunkSize);
    camera.far_plane = std::min(view.far_plane, view_distance * 1.5f + 32);
    return camera;
}

constexpr const char* kFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

std::string build_list_text(const engine::Runtime& runtime) {
    std::string names;
    for (const std::string& name : runtime.build_list()) names += (names.empty() ? "" : ", ") + name;
    return names;
}

// Delivers one SDL event to the engine and the UI pointer; false when the window closes.
bool handle_event(const SDL_Event& e, engine::Runtime& runtime, render::GlWindow& window, const render::UiFrame& ui,
                  render::UiPointer& pointer) {
    engine::InputState& input = runtime.input();
    switch (e.type) {
        case SDL_QUIT: return false;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) runtime.set_focus(true);
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                runtime.set_focus(false);
                render::release_all(input);
                pointer.cancel();
            }
            if (e.window.event == SDL_WINDOWEVENT_CLOSE) return false;
            return true;
        default: break;
    }
    int window_height = 0;
    SDL_GetWindowSize(window.sdl_window(), nullptr, &window_height);
    render::apply_input_event(e, input, window.pixel_scale(), window_height);
    if (e.type == SDL_MOUSEMOTION) pointer.move(ui, input.mouse);
    if (e.type == SDL_MOUSEBUTTONDOWN && e.button.button == SDL_BUTTON_LEFT) pointer.press(ui, input.mouse);
    if (e.type == SDL_MOUSEBUTTONUP && e.button.button == SDL_BUTTON_LEFT) pointer.release(ui, input.mouse);
    return true;
}

}  // namespace

bool window_available() {
    auto set = [](const char* name) {
        const char* v = std::getenv(name);
        return v && *v;
    };
    return set("DISPLAY") || set("WAYLAND_DISPLAY");
}

int run_window(GameOptions options, const PlayRequest& request) {
    options.headless = false;
    const bool taking_screenshot = !request.screenshot.empty();
    std::unique_ptr<render::GlWindow> window;
    try {
        window = std::make_unique<render::GlWindow>(render::WindowOptions{"Brickyard", 1280, 720, !taking_screenshot});
    } catch (const render::WindowError& e) {
        std::cerr << "brickyard: " << e.what() << "\n";
        return 1;
    }

    Game game(options);
    engine::Runtime& runtime = game.runtime();
    runtime.set_audio(std::make_shared<render::MixerAudio>(game.options().assets_dir / "sounds"));
    int first_scene = 0;
    if (!request.first_scene.empty()) {
        first_scene = runtime.build_index_of(request.first_scene);
        if (first_scene < 0) {
            std::cerr << "brickyard: no scene '" << request.first_scene << "' in the build list ("
                      << build_list_text(runtime) << ")\n";
            return 2;
        }
    }
    render::WorldRenderer world_renderer;
    render::ParticleRenderer particle_renderer;
    game.start();
    if (first_scene > 0) {
        // The launch scene's first frame starts its services (remote configuration, the ad
        // start-up, the supervisor), which survive into the scene asked for.
        runtime.step(1.0 / 60.0);
        runtime.load_scene_now(first_scene);
    }

    render::UiRenderer ui(game.options().assets_dir, kFontFile);
    render::UiPointer pointer;
    render::UiFrame frame;
    int exit_code = 0;
    int applied_sleep_timeout = engine::kSleepSystemSetting;
    auto last = std::chrono::steady_clock::now();

    for (bool open = true; open;) {
        engine::Vector2 pixels{float(window->pixel_width()), float(window->pixel_height())};
        // Presses land on the layout the player saw, i.e. the one of the frame before the step.
        render::build_ui_frame(runtime.roots(), pixels, frame);
        SDL_Event e;
        while (open && SDL_PollEvent(&e)) open = handle_event(e, runtime, *window, frame, pointer);
        if (!open) break;

        auto now = std::chrono::steady_clock::now();
        // A stall (a dragged window, a breakpoint) counts as a quarter second, not a jump.
        double dt = std::min(std::chrono::duration<double>(now - last).count(), 0.25);
        last = now;
        runtime.step(dt);
        if (runtime.quit_requested()) break;

        if (int timeout = runtime.sleep_timeout(); timeout != applied_sleep_timeout) {
            window->set_screen_saver(timeout != engine::kSleepNever);
            applied_sleep_timeout = timeout;
        }

        int w = window->pixel_width(), h = window->pixel_height();
        render::build_ui_frame(runtime.roots(), {float(w), float(h)}, frame);
        world::VoxelWorld* world = world::VoxelWorld::instance();
        world_renderer.sync(world);
        std::optional<engine::RenderCamera> camera;
        if (world && world->camera()) {
            camera = render_camera(*world, w, h);
            engine::begin_camera_rendering({runtime.frame_count(), w, h}, *camera);
        }
        world_renderer.draw(world, w, h);
        if (camera) particle_renderer.draw(runtime.particles().particles(), *camera, w, h);
        ui.draw(frame, pointer, w, h);

        if (taking_screenshot && runtime.game_time() >= request.screenshot_after) {
            std::string error = render::write_png(request.screenshot, render::read_framebuffer(w, h));
            if (!error.empty()) {
                std::cerr << "brickyard: screenshot failed: " << error << "\n";
                exit_code = 1;
            }
            break;
        }
        window->swap();
    }
    runtime.settings().save();
    return exit_code;
}

#else

bool window_available() { return false; }

int run_window(GameOptions, const PlayRequest&) {
    std::cerr << "brickyard: this build has no window (configured with BRICKYARD_WINDOW=OFF); "
                 "run `brickyard headless --script FILE` instead\n";
    return 1;
}

#endif

}  // namespace brickyard
