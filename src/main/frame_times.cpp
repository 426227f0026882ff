/*
 * Keeps a sliding window of frame durations and, on request, sorts a copy of them to read off the
 * median and the 99th percentile.
 */
#include "main/frame_times.h"

#include <algorithm>
#include <cmath>

namespace brickyard {

void FrameTimes::add(double now, double seconds) {
    frames_.emplace_back(now, seconds);
    while (!frames_.empty() && frames_.front().first <= now - window_) frames_.pop_front();
}

FrameTimeFigures FrameTimes::figures() const {
    FrameTimeFigures out;
    out.frames = frames_.size();
    if (frames_.empty()) return out;
    scratch_.clear();
    for (const auto& frame : frames_) scratch_.push_back(frame.second);
    std::sort(scratch_.begin(), scratch_.end());
    const std::size_t n = scratch_.size();
    out.median_seconds = n % 2 ? scratch_[n / 2] : (scratch_[n / 2 - 1] + scratch_[n / 2]) / 2;
    // Ranks count from 1: 60 frames give ceil(59.4) = 60, the slowest; 150 give 149, which leaves
    // one slower frame out.
    const std::size_t rank = std::size_t(std::ceil(0.99 * double(n)));
    out.p99_seconds = scratch_[std::max<std::size_t>(rank, 1) - 1];
    return out;
}

}  // namespace brickyard
