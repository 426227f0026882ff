// Wall clocks: the system's, and a manual one that headless runs advance with their frames.
#pragma once

#include <chrono>

#include "platform/engine/time.h"

namespace engine {

class SystemWallClock : public WallClock {
public:
    WallTime utc_now() override { return std::chrono::system_clock::now(); }
    std::chrono::seconds local_offset() override;
};

class ManualWallClock : public WallClock {
public:
    ManualWallClock(WallTime start, std::chrono::seconds offset) : now_(start), offset_(offset) {}
    WallTime utc_now() override { return now_; }
    std::chrono::seconds local_offset() override { return offset_; }
    // Starts the clocks at another moment (before the first frame).
    void restart(WallTime start, std::chrono::seconds offset) {
        now_ = start;
        offset_ = offset;
    }
    void advance(double seconds) {
        now_ += std::chrono::duration_cast<WallTime::duration>(std::chrono::duration<double>(seconds));
    }

private:
    WallTime now_;
    std::chrono::seconds offset_;
};

}  // namespace engine
