// The frame times of the last second, for the debug overlay: their median and 99th percentile
// show a steady frame and the hitches a mean hides. Main thread.
#pragma once

#include <cstddef>
#include <deque>
#include <vector>

namespace brickyard {

struct FrameTimeFigures {
    double median_seconds = 0;
    double p99_seconds = 0;
    std::size_t frames = 0;   // frames in the window
};

class FrameTimes {
public:
    explicit FrameTimes(double window_seconds = 1.0) : window_(window_seconds) {}

    // A frame that took `seconds`, ending at `now` (seconds on any steady clock).
    void add(double now, double seconds);
    // Over the frames that ended within the window before the last one added. The percentile
    // is the nearest rank: the smallest time at least 99 % of the frames took no longer than.
    FrameTimeFigures figures() const;

private:
    double window_;
    std::deque<std::pair<double, double>> frames_;   // (end, duration), oldest first
    mutable std::vector<double> scratch_;
};

}  // namespace brickyard
