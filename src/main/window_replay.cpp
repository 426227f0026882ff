#include "main/window_replay.h"

#include <iostream>

#include "main/headless.h"

#ifdef BRICKYARD_HAS_WINDOW
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <exception>
#include <memory>
#include <utility>
#include <string>

#include "engine/runtime.h"
#include "game/interrupt.h"
#include "main/debug_overlay.h"
#include "main/scene_drawer.h"
#include "platform/world/voxel_world.h"
#include "render/gl_window.h"
#include "render/ui_layout.h"
#include "render/ui_pointer.h"
#endif

namespace brickyard {

#ifdef BRICKYARD_HAS_WINDOW

namespace {

using Clock = std::chrono::steady_clock;

// Thrown from the frame hook when the viewer stops the replay (Escape, the window closed): it
// ends the script's run, and run_window_replay says where it stopped.
struct ReplayStopped {
    long frame;
    int line;
};

// A frame late by more than this is not caught up with a burst of frames: the pace starts
// again from now (a slow software renderer, a dragged window).
constexpr std::chrono::milliseconds kMostBehind{250};
// How often a paused replay looks for Ctrl-C between events.
constexpr std::chrono::milliseconds kPausedPoll{30};

class ReplayViewer {
public:
    explicit ReplayViewer(std::filesystem::path assets_dir) : assets_dir_(std::move(assets_dir)) {}

    // After every frame of the script: draw it, keep the script's pace, and while paused keep
    // drawing the same frame and answering events until Space resumes or the right arrow steps.
    // The window opens at the first frame, so a script that fails before it (a line that cannot
    // be read, a missing file) opens none. Throws render::WindowError when it cannot open.
    void after_frame(const engine::ScriptFrame& frame) {
        if (!window_) {
            // No vsync: the viewer keeps the script's pace itself, and a recording's frames may
            // be shorter than the screen's.
            window_ = std::make_unique<render::GlWindow>(render::WindowOptions{"Brickyard replay", 1280, 720, false});
            drawer_ = std::make_unique<SceneDrawer>(assets_dir_);
            next_ = Clock::now();
        }
        draw(frame, true);
        next_ += std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(frame.seconds));
        if (Clock::now() > next_ + kMostBehind) next_ = Clock::now();
        // Events are answered while the frame's time runs out.
        SDL_Event e;
        for (;;) {
            while (SDL_PollEvent(&e)) handle(e, frame);
            if (paused_) break;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(next_ - Clock::now());
            if (left.count() <= 0) return;
            if (SDL_WaitEventTimeout(&e, int(std::min<long long>(left.count(), 100)))) handle(e, frame);
        }
        // Ctrl-C in the terminal ends a paused replay too (the run stops as a headless one does).
        redraw_ = true;
        while (paused_ && !step_ && !InterruptGuard::interrupted()) {
            // The frozen frame again when something changed (the corner's text, the window
            // resized or uncovered), so the window never shows garbage and an idle pause costs
            // no drawing.
            if (redraw_) draw(frame, false);
            redraw_ = false;
            if (SDL_WaitEventTimeout(&e, int(kPausedPoll.count()))) handle(e, frame);
            while (SDL_PollEvent(&e)) handle(e, frame);
        }
        step_ = false;
        next_ = Clock::now();
    }

private:
    void handle(const SDL_Event& e, const engine::ScriptFrame& frame) {
        const bool closed =
            e.type == SDL_QUIT || (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE);
        if (closed || (e.type == SDL_KEYDOWN && e.key.keysym.scancode == SDL_SCANCODE_ESCAPE))
            throw ReplayStopped{frame.number, frame.line};
        if (e.type == SDL_WINDOWEVENT) redraw_ = true;
        if (e.type != SDL_KEYDOWN) return;
        if (e.key.keysym.scancode == SDL_SCANCODE_SPACE && !e.key.repeat) {
            paused_ = !paused_;
            redraw_ = true;
            std::cerr << "brickyard: replay " << (paused_ ? "paused" : "resumed") << " at frame " << frame.number
                      << "\n";
        }
        // A held arrow steps frame after frame, as the key repeats.
        if (e.key.keysym.scancode == SDL_SCANCODE_RIGHT && paused_) step_ = true;
    }

    void draw(const engine::ScriptFrame& frame, bool stepped) {
        const int w = window_->pixel_width(), h = window_->pixel_height();
        render::build_ui_frame(frame.runtime.roots(), {float(w), float(h)}, ui_frame_);
        drawer_->draw(frame.runtime, world::VoxelWorld::instance(), ui_frame_, pointer_, w, h, stepped);
        std::string text = "frame " + std::to_string(frame.number) + "   line " + std::to_string(frame.line) + ": " +
                           trimmed(frame.line_text);
        text +=
            paused_ ? "\npaused: Space resumes, Right steps one frame, Escape stops" : "\nSpace pauses, Escape stops";
        const int size = std::max(14, h / 45);
        // At a side of the screen where it covers none of the scene's texts and buttons.
        const render::PixelRect panel =
            place_overlay_panel(ui_frame_, {float(w), float(h)}, drawer_->ui().text_panel_size(text, size));
        const int pad = size / 2;
        drawer_->ui().draw_text_panel(text, size, int(panel.x) + pad, h - int(panel.y + panel.h) + pad, w, h);
        window_->swap();
    }

    // The script line as the corner shows it: without its indent, at most one panel wide.
    static std::string trimmed(const std::string& line) {
        constexpr std::size_t kLongest = 72;
        const std::size_t first = line.find_first_not_of(" \t");
        std::string text = first == std::string::npos ? std::string() : line.substr(first);
        if (text.size() > kLongest) {
            // Cut between two characters, not inside one (UTF-8 continuation bytes are 10xxxxxx).
            std::size_t cut = kLongest - 3;
            while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
            text = text.substr(0, cut) + "...";
        }
        return text;
    }

    std::filesystem::path assets_dir_;
    std::unique_ptr<render::GlWindow> window_;
    std::unique_ptr<SceneDrawer> drawer_;  // after the window: it needs its GL context
    render::UiFrame ui_frame_;
    render::UiPointer pointer_;  // never moved: the replay's input is the script's
    bool paused_ = false, step_ = false, redraw_ = false;
    Clock::time_point next_;
};

}  // namespace

int run_window_replay(GameOptions options, const std::filesystem::path& script) {
    ReplayViewer viewer(options.assets_dir.empty() ? default_assets_dir() : options.assets_dir);
    int code = 1;
    try {
        code = run_headless_script(std::move(options), script,
                                   [&viewer](const engine::ScriptFrame& frame) { viewer.after_frame(frame); });
    } catch (const render::WindowError& e) {
        std::cerr << "brickyard: " << e.what() << "\n";
        return 1;
    } catch (const ReplayStopped& stopped) {
        std::cerr << "brickyard: replay stopped at frame " << stopped.frame << " (" << script.string() << ":"
                  << stopped.line << "), before the script's end\n";
        std::cout << "replay stopped" << std::endl;
        return 1;
    }
    std::cout << (code == 0                       ? "replay passed"
                  : InterruptGuard::interrupted() ? "replay interrupted"
                                                  : "replay failed")
              << std::endl;
    return code;
}

#else

int run_window_replay(GameOptions, const std::filesystem::path&) {
    std::cerr << "brickyard: this build has no window (configured with BRICKYARD_WINDOW=OFF); "
                 "run `brickyard headless --script FILE` instead\n";
    return 1;
}

#endif

}  // namespace brickyard
