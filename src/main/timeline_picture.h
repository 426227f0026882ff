// The timeline picture of one simulated session: one row per network and format, a tick per
// impression and a bar for the time each full-screen ad was on screen, minute lines across.
#pragma once

#include <filesystem>
#include <vector>

#include "sandbox/ads/ad_stage.h"

namespace brickyard {

// Writes a PNG; false when the file cannot be written.
bool write_timeline_png(const std::filesystem::path& file, const std::vector<sandbox::AdEventRecord>& events,
                        double session_seconds);

}  // namespace brickyard
