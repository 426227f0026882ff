// The timeline picture of one simulated session for the terminal user: the same rows, colours,
// legend and units as the HTML report's timeline (one row per network and format, a bar while a
// full-screen ad is on screen, a tick per paid impression, minutes across), with the
// configuration and seed in its title.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "simulator/report_timeline.h"

namespace brickyard {

// Writes a PNG; false when the file cannot be written. `span_seconds` is the width of the time
// axis (the longest session of the run, so pictures of one run compare).
bool write_timeline_png(const std::filesystem::path& file, const std::vector<sim::TimelineMark>& marks, double span_seconds,
                        const std::string& title);

}  // namespace brickyard
