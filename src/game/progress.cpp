/*
 * Turns a count of finished units into progress text, taking the time left and the rate from the
 * average pace since the object was built. The constructor reads the clock once, so build the
 * object as the work begins. A total of zero or less prints nothing.
 */
#include "game/progress.h"

#include <chrono>
#include <cmath>
#include <cstdio>

namespace brickyard {

namespace {

double steady_seconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

std::string describe_duration(double seconds) {
    // Rounding comes before the unit is chosen, so 59.6 becomes 60 and reads "1 min 00 s", not "60
    // s". Negative input counts as 0.
    const long s = std::lround(std::max(0.0, seconds));
    char text[32];
    if (s < 60)
        std::snprintf(text, sizeof text, "%ld s", s);
    else if (s < 3600)
        std::snprintf(text, sizeof text, "%ld min %02ld s", s / 60, s % 60);
    else
        std::snprintf(text, sizeof text, "%ld h %02ld min", s / 3600, (s % 3600) / 60);
    return text;
}

// `started_` is read through `now_`, so `now_` must stay declared before it in the class.
ProgressLine::ProgressLine(std::ostream& out, bool terminal, int total, std::string unit, std::function<double()> now)
    : out_(out), terminal_(terminal), total_(total), unit_(std::move(unit)), now_(now ? std::move(now) : steady_seconds),
      started_(now_()) {}

void ProgressLine::update(int done) {
    if (total_ <= 0) return;
    const bool last = done >= total_;
    const double elapsed = now_() - started_;
    // With 4 of 20 units done in 10 s, this is 10 / 4 * 16, shown as "40 s left".
    std::string left = last ? "done in " + describe_duration(elapsed)
                            : done > 0 ? describe_duration(elapsed / done * (total_ - done)) + " left" : "time left not known yet";
    std::string count = std::to_string(done) + "/" + std::to_string(total_) + " " + unit_ + ", " + left;
    if (done > 0 && elapsed > 0) {
        char rate[48];
        std::snprintf(rate, sizeof rate, ", %.3g %s/s", done / elapsed, unit_.c_str());
        count += rate;
    }
    if (terminal_) {
        constexpr int kWidth = 30;
        const int filled = done * kWidth / total_;
        // Back to the line's start, then erase what a longer earlier text left behind.
        out_ << "\r[" << std::string(filled, '#') << std::string(kWidth - filled, '.') << "] " << count << "\x1b[K";
        if (last) out_ << "\n";
        out_ << std::flush;
    } else if (done > 0 && (last || done * 10 / total_ != (done - 1) * 10 / total_)) {
        // Reached when the integer tenth changes: of 25 units, the third prints because 30 / 25 is
        // 1 while 20 / 25 is 0.
        out_ << count << "\n" << std::flush;
    }
}

}  // namespace brickyard
