// What a session's timeline shows, read from its raw events: one row per network and format, a
// bar for each full-screen ad from its show to its close, a tick per paid impression. The HTML
// page and the PNG draw the same rows with the same colours and legend.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/ad_format.h"
#include "simulator/session_record.h"

namespace brickyard::sim {

struct TimelineRow {
    platform::AdNetwork network;
    platform::AdFormat format;
    std::uint8_t r, g, b;
    std::string label;     // "applovin interstitial"
    bool full_screen() const { return platform::is_full_screen(format); }
};

// The rows, top to bottom.
const std::vector<TimelineRow>& timeline_rows();

struct TimelineMark {
    std::size_t row = 0;
    double start = 0;      // seconds into the session
    double end = 0;        // == start for an impression tick
    bool impression = false;
};

// "applovin interstitial shown" -> row and event ("shown"); nothing for events of other kinds
// or unknown ads. The event word is lower-cased.
struct AdEventName {
    std::size_t row = 0;
    std::string event;
};
std::optional<AdEventName> parse_ad_event(const SessionEvent& e);

// Bars first (in show order), then ticks. An ad still on screen at the end runs to `seconds`.
std::vector<TimelineMark> timeline_of(const std::vector<SessionEvent>& events, double seconds);

// The full-screen formats in the distribution of ad times: every one of the ad vocabulary.
using platform::kFullScreenFormats;
// The colour of a full-screen format there: its AppLovin row's.
const TimelineRow& format_row(platform::AdFormat format);
std::optional<std::size_t> full_screen_format_index(std::size_t row);

// "#dc143c"
std::string css_colour(const TimelineRow& row);

}  // namespace brickyard::sim
