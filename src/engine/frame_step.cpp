/*
 * Waits, for at most kLongestDueWait, on work due by unscaled time plus dt, then advances clock
 * before runtime.
 */
#include "engine/frame_step.h"

#include "engine/runtime.h"
#include "engine/wall_clocks.h"

namespace engine {

void step_clocked_frame(Runtime& runtime, ManualWallClock& clock, double dt) {
    runtime.queue()->wait_for_due_work(runtime.unscaled_time() + dt, kLongestDueWait);
    clock.advance(dt);
    runtime.step(dt);
}

}  // namespace engine
