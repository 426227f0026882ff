// Frame time, time scale and the wall clocks.
#pragma once

#include <chrono>
#include <memory>

namespace engine {

// Scaled duration of the current frame (0 while the time scale is 0).
float delta_time();
float unscaled_delta_time();
// The fixed physics step, in scaled seconds.
constexpr float fixed_delta_time() { return 0.02f; }
float time_scale();
// 0 freezes scaled time: timed routines, delayed calls and physics steps stand still.
void set_time_scale(float scale);
// A full-screen ad took the screen: keeps the scale the game had then (the ad broker calls this
// for the first ad of a stack). give_back_time_scale(), when the ad has gone, sets that scale
// again, so a game the player had paused stays paused behind a closed ad. Before any ad took
// the screen the kept scale is 1.
void keep_time_scale_under_ad();
void give_back_time_scale();
// Scaled seconds since the engine started.
double game_time();
double unscaled_time();
long frame_count();

using WallTime = std::chrono::system_clock::time_point;

// Wall clocks are injectable so that tests and headless runs control them.
class WallClock {
public:
    virtual ~WallClock() = default;
    virtual WallTime utc_now() = 0;
    // Local time = UTC + this offset (the device's time zone).
    virtual std::chrono::seconds local_offset() = 0;
};

WallTime utc_now();
// Local wall-clock time, expressed as a time point shifted by the local offset.
WallTime local_now();
void set_wall_clock(std::shared_ptr<WallClock> clock);
std::shared_ptr<WallClock> wall_clock();

}  // namespace engine
