// One frame of a game on the script clock: the headless driver and the window loop both step
// through this, so a window session and its replay run the same frames.
#pragma once

#include <chrono>

namespace engine {

class Runtime;
class ManualWallClock;

// How long a frame waits at most for the work due by its end (a fetch, the world's jobs).
constexpr std::chrono::seconds kLongestDueWait{30};

// Work due by the frame's end on the script clock (a remote configuration fetch its latency
// after it was asked for, the world's jobs handed out before the frame) lands before it, so every
// run sees it on the same frame; then the wall clock and the runtime advance by `dt`.
void step_clocked_frame(Runtime& runtime, ManualWallClock& clock, double dt);

}  // namespace engine
