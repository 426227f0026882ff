#include "main/window_main.h"

#include <cstdlib>
#include <iostream>

#ifdef BRICKYARD_HAS_WINDOW
#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <optional>
#include <utility>

#include "app/levels.h"
#include "engine/application_desktop.h"
#include "engine/application_scripted.h"
#include "engine/frame_step.h"
#include "engine/wall_clocks.h"
#include "game/interrupt.h"
#include "main/bug_report.h"
#include "main/debug_overlay.h"
#include "main/pad_controls.h"
#include "main/scene_drawer.h"
#include "main/session_recorder.h"
#include "platform/engine/application.h"
#include "platform/engine/scene.h"
#include "platform/world/voxel_world.h"
#include "render/display_mode.h"
#include "render/gamepad.h"
#include "render/gl_window.h"
#include "render/input_map.h"
#include "render/mixer_audio.h"
#include "render/screenshot.h"
#include "render/ui_focus.h"
#include "render/ui_layout.h"
#include "render/ui_pointer.h"
#include "sandbox/touch/touch_components.h"
#include "voxel/graphics_settings.h"
#endif

namespace brickyard {

#ifdef BRICKYARD_HAS_WINDOW

namespace {

// The game time of one frame when the run steps frames (PlayRequest::steps_frames).
constexpr double kFrameStep = 1.0 / 60.0;
// How long a screenshot waits (real time) for the world's workers before it is taken anyway.
constexpr std::chrono::seconds kLongestSettle{30};
// How often the desktop's network is looked at (the game sees a change at the next frame).
constexpr std::chrono::seconds kNetworkCheck{2};
// The game's wall clock follows the frames; once it is this far from the real one (a stall
// counted as a quarter second, a suspend, the date set), it jumps to it.
constexpr double kLargestClockDrift = 1.0;

std::string build_list_text(const engine::Runtime& runtime) {
    std::string names;
    for (const std::string& name : runtime.build_list()) names += (names.empty() ? "" : ", ") + name;
    return names;
}

// The touch kit's on-screen joystick follows a drag of the mouse (or a touch) that starts on it.
class JoystickDrag {
public:
    // Takes the first joystick in the frame's order whose rectangle holds the point. True means
    // the press is used up and must not go on to the UI.
    bool press(const render::UiFrame& frame, engine::Vector2 point) {
        for (const render::UiItem& item : frame.items) {
            auto* stick = item.object->get_component<sandbox::TouchJoystick>();
            if (!stick || !item.rect.contains(point)) continue;
            stick_ = engine::Ref<sandbox::TouchJoystick>(stick);
            // The rectangle is kept from the press, so the drag is measured from the same centre
            // until release, even when the pointer leaves it.
            rect_ = item.rect;
            move(point);
            return true;
        }
        return false;
    }
    bool dragging() const { return static_cast<bool>(stick_); }
    void move(engine::Vector2 point) {
        // Does nothing without a drag, so handle_event can pass every mouse motion on. An empty
        // rectangle would divide by zero below.
        if (!stick_ || rect_.w <= 0 || rect_.h <= 0) return;
        // The offset from the centre in half sizes: for a rectangle at x = 100 that is 200 wide, a
        // point at 250 gives (250 - 200) / 100 = 0.5. Outside the rectangle the values pass 1 or
        // -1 and go to the stick as they are.
        stick_->drag((point.x - (rect_.x + rect_.w / 2)) / (rect_.w / 2), (point.y - (rect_.y + rect_.h / 2)) / (rect_.h / 2));
    }
    void release() {
        if (stick_) stick_->release();
        stick_.reset();
    }

private:
    engine::Ref<sandbox::TouchJoystick> stick_;
    render::PixelRect rect_;
};


struct WindowState {
    bool focused = true;
    bool bug_report_asked = false;   // F8: saved after the next frame is drawn
    SessionRecorder* recorder = nullptr;   // the session's recording (in memory, and --record's file)
    DebugOverlay overlay;
    render::UiFocus focus;
};

// Tab, the arrows, Enter and Escape walk the UI focus while the pointer is free (menus, panels,
// the paused game); the keys reach the engine as well, except an Escape that pressed a panel's
// way back (true): the game does not also take it as its pause key. A mouse press hides the
// focus again.
bool steer_focus(const SDL_Event& e, const render::UiFrame& ui, const render::GlWindow& window, render::UiFocus& focus) {
    if (e.type == SDL_MOUSEBUTTONDOWN) focus.clear();
    if (e.type != SDL_KEYDOWN || window.pointer_captured()) return false;
    const bool shift = (e.key.keysym.mod & KMOD_SHIFT) != 0;
    switch (e.key.keysym.scancode) {
        case SDL_SCANCODE_TAB: focus.move(ui, shift ? render::FocusMove::Previous : render::FocusMove::Next); break;
        case SDL_SCANCODE_UP: focus.move(ui, render::FocusMove::Up); break;
        case SDL_SCANCODE_DOWN: focus.move(ui, render::FocusMove::Down); break;
        case SDL_SCANCODE_LEFT: focus.move(ui, render::FocusMove::Left); break;
        case SDL_SCANCODE_RIGHT: focus.move(ui, render::FocusMove::Right); break;
        case SDL_SCANCODE_RETURN:
        case SDL_SCANCODE_KP_ENTER:
            if (!e.key.repeat && !focus.confirm(ui)) focus.move(ui, render::FocusMove::Next);
            break;
        case SDL_SCANCODE_ESCAPE: return !e.key.repeat && focus.back(ui);
        default: break;
    }
    return false;
}

// The planned gamepad input due by `now`, on the virtual controller.
void play_planned_pad(const PlayRequest& request, std::size_t& next, double now, render::VirtualPad& pad) {
    for (; next < request.pad.size() && now >= request.pad[next].after; ++next)
        pad.set(request.pad[next].control, request.pad[next].value);
}

// Delivers one SDL event to the engine and the UI pointer; false when the window closes. While
// the pointer is captured the mouse only looks and acts in the world: the UI gets no clicks.
bool handle_event(const SDL_Event& e, engine::Runtime& runtime, render::GlWindow& window, const render::UiFrame& ui,
                  render::UiPointer& pointer, JoystickDrag& joystick, WindowState& state) {
    engine::InputState& input = runtime.input();
    switch (e.type) {
        case SDL_QUIT: return false;
        case SDL_KEYDOWN:
            if (e.key.keysym.scancode == SDL_SCANCODE_F3 && !e.key.repeat) state.overlay.toggle();
            if (e.key.keysym.scancode == SDL_SCANCODE_F8 && !e.key.repeat) state.bug_report_asked = true;
            break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
                runtime.set_focus(true);
                if (state.recorder) state.recorder->focus(true);
                state.focused = true;
            }
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                runtime.set_focus(false);
                if (state.recorder) state.recorder->focus(false);
                state.focused = false;
                window.set_pointer_captured(false);
                render::release_all(input);
                pointer.cancel();
                joystick.release();
            }
            if (e.window.event == SDL_WINDOWEVENT_CLOSE) return false;
            return true;
        default: break;
    }
    int window_height = 0;
    SDL_GetWindowSize(window.sdl_window(), nullptr, &window_height);
    const engine::Vector2 look_delta = input.mouse_delta;
    render::apply_input_event(e, input, window.pixel_scale(), window_height);
    // A drag of the on-screen joystick walks; it does not turn the player's view.
    if (joystick.dragging()) input.mouse_delta = look_delta;
    if (window.pointer_captured()) return true;
    const bool left = (e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP) && e.button.button == SDL_BUTTON_LEFT;
    if (e.type == SDL_MOUSEMOTION) {
        pointer.move(ui, input.mouse);
        joystick.move(input.mouse);
    }
    if (left && e.type == SDL_MOUSEBUTTONDOWN && joystick.press(ui, input.mouse)) {
        // The drag steers the stick, not the camera's mouse look.
        input.mouse_down[0] = input.mouse_held[0] = false;
        return true;
    }
    if (left && e.type == SDL_MOUSEBUTTONDOWN) {
        // A press on a button or slider is the UI's: it does not also dig in the world behind.
        if (render::control_at(ui, input.mouse)) input.mouse_down[0] = input.mouse_held[0] = false;
        pointer.press(ui, input.mouse);
    }
    if (left && e.type == SDL_MOUSEBUTTONUP) {
        if (joystick.dragging())
            joystick.release();
        else
            pointer.release(ui, input.mouse);
    }
    return true;
}

// Clicks the button at `path` as the mouse would: over its centre, down, up.
bool press_planned(const PlannedPress& press, const render::UiFrame& frame, render::UiPointer& pointer) {
    engine::GameObject* target = engine::find_object(press.path);
    for (const render::UiItem& item : frame.items) {
        // Only the object's Image item gives the point to click. A target without one in this
        // frame falls through to the error below.
        if (item.object != target || item.kind != render::UiItemKind::Image) continue;
        engine::Vector2 centre{item.rect.x + item.rect.w / 2, item.rect.y + item.rect.h / 2};
        pointer.move(frame, centre);
        pointer.press(frame, centre);
        pointer.release(frame, centre);
        // True says that the click was sent, not that a button took it.
        return true;
    }
    std::cerr << "brickyard: --press: '" << press.path << "' is not on screen at " << press.after << " s\n";
    return false;
}

}  // namespace

bool window_available() {
    auto set = [](const char* name) {
        const char* v = std::getenv(name);
        // A variable that is set but empty counts as no display.
        return v && *v;
    };
    return set("DISPLAY") || set("WAYLAND_DISPLAY");
}

int run_window(GameOptions options, const PlayRequest& request) {
    // The window's game runs on the script clock like a headless one, from the real moment: what
    // the desktop changes (network, focus, a clock that ran away) is set between frames, so the
    // session can be recorded and replayed.
    options.scripted_clock = true;
    options.has_window = true;
    options.clock_start = std::chrono::time_point_cast<engine::WallTime::duration>(std::chrono::system_clock::now());
    options.local_offset = engine::SystemWallClock().local_offset();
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
    engine::ManualWallClock& clock = *game.manual_clock();
    engine::ScriptedApplication& application = *game.scripted_application();
    engine::DesktopApplication desktop;
    engine::NetworkReachability reachability = desktop.internet_reachability();
    application.set_reachability(reachability);
    application.set_memory_mb(desktop.system_memory_mb());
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
    // The same drawing as `play --replay`'s, so a replayed session looks as it was played.
    SceneDrawer drawer(game.options().assets_dir);
    std::vector<render::OutlineBox> outlines;
    // The clocks start now, at the first frame, not when the game began loading its data.
    clock.restart(std::chrono::time_point_cast<engine::WallTime::duration>(std::chrono::system_clock::now()), clock.local_offset());
    // Every session is recorded, in memory at least, so F8's bug report holds a script that
    // replays it; --record also writes it to its file as it runs.
    std::unique_ptr<SessionRecorder> recorder;
    try {
        recorder = std::make_unique<SessionRecorder>(
            game, RecordingStart{request.first_scene, clock.utc_now(), clock.local_offset(), application.system_memory_mb(), reachability},
            request.record);
    } catch (const std::runtime_error& e) {
        std::cerr << "brickyard: --record: " << e.what() << "\n";
        return 1;
    }
    // One frame, as the script driver steps one (the recorder writes it as a `frame` line).
    auto step = [&](double dt) {
        if (recorder) recorder->before_step(dt);
        engine::step_clocked_frame(runtime, clock, dt);
        if (recorder) recorder->after_step();
    };
    game.start();
    if (recorder) recorder->game_started();
    if (first_scene > 0) {
        // The launch scene's first frame starts its services (remote configuration, the ad
        // start-up, the supervisor), which survive into the scene asked for.
        step(1.0 / 60.0);
        runtime.load_scene_now(first_scene);
        if (recorder) recorder->load_scene(request.first_scene);
    }

    render::UiRenderer& ui = drawer.ui();
    render::Gamepads pads;
    std::optional<render::VirtualPad> virtual_pad;
    if (!request.pad.empty()) {
        for (const PlannedPadInput& input : request.pad) {
            if (render::VirtualPad::knows(input.control)) continue;
            std::cerr << "brickyard: --pad: no gamepad control '" << input.control << "'\n";
            return 2;
        }
        try {
            virtual_pad.emplace();
        } catch (const std::runtime_error& e) {
            std::cerr << "brickyard: --pad: " << e.what() << "\n";
            return 1;
        }
    }
    std::size_t next_pad = 0;
    std::vector<render::PadEvent> pad_events;
    PadControls pad_controls;
    render::DisplayModeSwitch display_mode;
    render::FramePacer pacer;
    render::UiPointer pointer;
    JoystickDrag joystick;
    render::UiFrame frame;
    int exit_code = 0;
    std::size_t next_press = 0;
    int applied_sleep_timeout = engine::kSleepSystemSetting;
    WindowState state;
    state.recorder = recorder.get();
    state.overlay.set_shown(request.debug_overlay);
    BugReporter bug_reporter(game, [&recorder] { return recorder->script_text(); });
    // With --record, a fault that ends the session leaves a report too.
    CrashReportGuard crash_report(request.record.empty() ? nullptr : &bug_reporter);
    std::optional<FatalSignalReport> signal_report;
    if (!request.record.empty()) signal_report.emplace(game.data_dir(), request.record);
    auto last = std::chrono::steady_clock::now();
    auto network_checked = last;
    std::optional<std::chrono::steady_clock::time_point> settling_since;   // the screenshot's moment, once reached

    for (bool open = true; open;) {
        engine::Vector2 pixels{float(window->pixel_width()), float(window->pixel_height())};
        // Presses land on the layout the player saw, i.e. the one of the frame before the step.
        render::build_ui_frame(runtime.roots(), pixels, frame);
        SDL_Event e;
        while (open && SDL_PollEvent(&e)) {
            if (pads.handle_event(e, pad_events)) continue;
            if (steer_focus(e, frame, *window, state.focus)) continue;
            open = handle_event(e, runtime, *window, frame, pointer, joystick, state);
        }
        for (const render::PadEvent& pad_event : pad_events)
            pad_controls.on_event(pad_event, window->pointer_captured(), frame, state.focus, runtime.input());
        pad_events.clear();
        // Ctrl-C in the terminal closes the window as the close button does.
        if (!open || InterruptGuard::interrupted()) break;
        while (next_press < request.presses.size() && runtime.unscaled_time() >= request.presses[next_press].after) {
            if (!press_planned(request.presses[next_press++], frame, pointer)) {
                exit_code = 1;
                open = false;
            }
        }
        if (!open) break;

        auto now = std::chrono::steady_clock::now();
        if (now - network_checked >= kNetworkCheck) {
            network_checked = now;
            if (const engine::NetworkReachability seen = desktop.internet_reachability(); seen != reachability) {
                reachability = seen;
                application.set_reachability(seen);
                if (recorder) recorder->network(seen);
            }
        }
        // A run that steps its frames keeps its wall clock on them, as a headless run does.
        if (!request.steps_frames()) {
            const double behind = std::chrono::duration<double>(std::chrono::system_clock::now() - clock.utc_now()).count();
            if (std::fabs(behind) > kLargestClockDrift) {
                clock.advance(behind);
                if (recorder) recorder->clock_jump(behind);
            }
        }
        // A stall (a dragged window, a breakpoint) counts as a quarter second, not a jump.
        const double frame_seconds = std::chrono::duration<double>(now - last).count();
        const double dt = settling_since ? 0.0 : request.steps_frames() ? kFrameStep : std::min(frame_seconds, 0.25);
        last = now;
        state.overlay.record_frame(std::chrono::duration<double>(now.time_since_epoch()).count(), frame_seconds);
        pad_controls.each_frame(pads, window->pointer_captured(), dt, runtime.input());
        step(dt);
        if (runtime.quit_requested()) break;
        if (virtual_pad) play_planned_pad(request, next_pad, runtime.unscaled_time(), *virtual_pad);
        // The settings panel's display settings, as they are stored now (a screenshot is taken
        // as fast as the frames come).
        display_mode.apply(window->sdl_window(),
                           {graphics::fullscreen(), graphics::vsync() && !taking_screenshot, graphics::frame_cap()});

        if (int timeout = runtime.sleep_timeout(); timeout != applied_sleep_timeout) {
            window->set_screen_saver(timeout != engine::kSleepNever);
            applied_sleep_timeout = timeout;
        }

        int w = window->pixel_width(), h = window->pixel_height();
        render::build_ui_frame(runtime.roots(), {float(w), float(h)}, frame);
        world::VoxelWorld* world = world::VoxelWorld::instance();
        // Mouse look holds the pointer only while the player is in the world with nothing over it:
        // a pause, a verdict, a full-screen ad or a held Alt lets it go, so every button on screen
        // can be clicked.
        const bool in_level = levels::is_level_scene(runtime.active_scene_name());
        const render::LookState look{state.focused, world && world->camera() && in_level, runtime.time_scale() > 0,
                                     (SDL_GetModState() & KMOD_ALT) != 0};
        window->set_pointer_captured(render::holds_pointer_for_look(look, frame, {float(w), float(h)}));
        state.overlay.place_marker(world);
        // Every frame, drawn or not, takes the world's finished meshes and unloaded chunks, so
        // a screenshot run's frames that are not drawn do not pile them up for the one that is.
        drawer.sync(world);
        // A screenshot run steps every frame but draws only the one it keeps: software OpenGL
        // on a slow machine would spend most of the run on pictures no one sees. At its moment
        // time stands (frames of 0 s) until the world's workers have meshed and lit what is in
        // view, so the picture does not depend on how fast they ran beside the frames.
        bool screenshot_frame = taking_screenshot && runtime.unscaled_time() >= request.screenshot_after;
        if (screenshot_frame && world && !world->idle()) {
            if (!settling_since) settling_since = now;
            screenshot_frame = now - *settling_since > kLongestSettle;
        }
        if (taking_screenshot && !screenshot_frame) continue;
        outlines.clear();
        for (const DebugOverlay::Box& b : state.overlay.boxes(world))
            outlines.push_back({b.min, b.max, b.voxel ? engine::Color{1, 1, 1, 0.8f} : engine::Color{1, 0.85f, 0.2f, 1}});
        const render::WorldDrawStats drawn = drawer.draw(runtime, world, frame, pointer, w, h, true, outlines);
        if (const std::optional<render::FocusTarget> focused = state.focus.focused(frame))
            ui.draw_focus_frame(focused->rect, w, h);
        if (state.overlay.shown()) {
            const std::string lines = state.overlay.text(
                frame_seconds,
                {drawn.chunks_drawn, drawn.chunks_resident, drawn.draw_calls, drawn.triangles, drawn.camera_inside_solid},
                world);
            const int size = std::max(14, h / 45);
            // At a side of the screen where it covers none of the scene's texts and buttons.
            const render::PixelRect panel = place_overlay_panel(frame, {float(w), float(h)}, ui.text_panel_size(lines, size));
            const int pad = size / 2;
            ui.draw_text_panel(lines, size, int(panel.x) + pad, h - int(panel.y + panel.h) + pad, w, h);
        }
        bug_reporter.after_draw(ui, w, h, std::exchange(state.bug_report_asked, false));

        if (screenshot_frame) {
            std::string error = render::write_png(request.screenshot, render::read_framebuffer(w, h));
            if (!error.empty()) {
                std::cerr << "brickyard: screenshot failed: " << error << "\n";
                exit_code = 1;
            }
            break;
        }
        window->swap();
        pacer.wait(graphics::frame_cap());
    }
    if (recorder && !request.record.empty()) {
        recorder->finish();
        std::cerr << "brickyard: recorded " << recorder->frames() << " frames (" << recorder->bytes() << " bytes) to "
                  << request.record.string() << "\n";
    }
    runtime.settings().save();
    return exit_code;
}

#else

bool window_available() { return false; }

// The same signature as the windowed version, so callers need no conditional of their own.
int run_window(GameOptions, const PlayRequest&) {
    std::cerr << "brickyard: this build has no window (configured with BRICKYARD_WINDOW=OFF); "
                 "run `brickyard headless --script FILE` instead\n";
    return 1;
}

#endif

}  // namespace brickyard
