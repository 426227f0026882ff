// Running the game without a window: a script, or the tour that `play` shows without a display.
#pragma once

#include <filesystem>
#include <string>

#include "game/game.h"
#include "main/window_main.h"

namespace brickyard {

// Runs a script against the game; the process exit code (0 passed, 1 failed or the script
// cannot be read, 128 + signal when interrupted). Without options.data_dir the run uses a fresh
// temporary data directory, removed when it ends.
int run_headless_script(GameOptions options, const std::filesystem::path& script);

// `brickyard play`: the window when there is one, else the headless tour.
int run_play(GameOptions options, const PlayRequest& request);

}  // namespace brickyard
