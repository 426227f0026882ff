// Progress of long work on standard error: on a terminal one line rewritten in place, with a
// bar, the time left and the rate; into a file or a pipe, a plain line at every tenth of the work.
#pragma once

#include <functional>
#include <ostream>
#include <string>

namespace brickyard {

class ProgressLine {
public:
    // `now` gives seconds on a monotonic clock (the steady clock unless a test gives one).
    ProgressLine(std::ostream& out, bool terminal, int total, std::string unit, std::function<double()> now = {});

    // `done` of `total` units are finished (0: the work starts; shown on a terminal only). The
    // last update ends the line.
    void update(int done);

private:
    std::ostream& out_;
    bool terminal_;
    int total_;
    std::string unit_;
    std::function<double()> now_;
    double started_;
};

// "45 s", "3 min 05 s", "2 h 07 min".
std::string describe_duration(double seconds);

}  // namespace brickyard
