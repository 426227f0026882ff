// Running the game without a window: a script, or the tour that `play` shows without a display.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "engine/headless/script_driver.h"
#include "game/game.h"
#include "main/window_main.h"

namespace brickyard {

// Runs a script against the game; the process exit code (0 passed, 1 failed or the script
// cannot be read, 128 + signal when interrupted). Without options.data_dir the run uses a fresh
// temporary data directory, removed when it ends. `after_frame`, if any, sees every frame the
// script runs (the window's replay draws them).
int run_headless_script(GameOptions options, const std::filesystem::path& script,
                        std::function<void(const engine::ScriptFrame&)> after_frame = {});

// `brickyard play`: the window when there is one, else the headless tour.
int run_play(GameOptions options, const PlayRequest& request);

}  // namespace brickyard
