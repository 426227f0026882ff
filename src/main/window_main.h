// `brickyard play` with a window: the frame loop that feeds SDL input to the engine, steps it,
// and draws the world and the UI.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "game/game.h"
#include "main/planned_pad.h"

namespace brickyard {

// A mouse click the window makes by itself, on the centre of the button at `path`, once
// `after` seconds of game time have run (screenshot tests walk the screens this way).
struct PlannedPress {
    std::string path;
    double after = 0;
};

struct PlayRequest {
    std::string first_scene;          // empty: build index 0
    std::filesystem::path screenshot;   // empty: none; else a PNG written after screenshot_after
    double screenshot_after = 0;        // seconds since start (unscaled, so a paused game too)
    std::vector<PlannedPress> presses;  // in time order
    bool debug_overlay = false;         // start with the F3 overlay shown
    std::vector<PlannedPadInput> pad;   // on a virtual game controller, in time order
    std::filesystem::path record;       // empty: none; else the session's script (session_recorder.h)

    // A run that takes a screenshot, presses buttons or plays a pad by itself steps 1/60 s of game time a
    // frame, however long the frame took: its times count frames (2 s is frame 120), so a slow
    // machine (2 cores, sanitizers, software OpenGL) sees the same frames as a fast one.
    bool steps_frames() const { return !screenshot.empty() || !presses.empty() || !pad.empty(); }
};

// Whether this build has the window and the environment names a display to open it on.
bool window_available();

// Runs the game in a window until it is closed or quits; the process exit code. A missing
// display or OpenGL 3.3 is reported with a hint to use `headless`, exit code 1; an unknown
// first scene, exit code 2.
int run_window(GameOptions options, const PlayRequest& request);

}  // namespace brickyard
