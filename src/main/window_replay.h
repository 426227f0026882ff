// `brickyard play --replay FILE`: a headless script (a session recorded in the window, or any
// script under tests/scripts/) run exactly as `headless --script` runs it, on the same
// deterministic clocks and services, and drawn in the window after every frame at the script's
// own pace, so a developer can watch what a recording or a bug report did.
#pragma once

#include <filesystem>

#include "game/game.h"

namespace brickyard {

// Runs `script` and shows it; the exit code is the script's verdict (0 every line passed, 1 a
// line failed, the viewer stopped it before its end, or no window could be opened). Without
// options.data_dir it runs on a fresh temporary data directory, as a headless run does.
int run_window_replay(GameOptions options, const std::filesystem::path& script);

}  // namespace brickyard
