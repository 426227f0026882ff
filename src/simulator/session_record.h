// What one simulated session hands to the statistics and reports: who played it, under which
// configuration, its named measures and its raw event stream. The session side (player model,
// scenes, event capture) fills it; the statistics, sweeps and reports read only this record, so
// a new measure is one more entry in `measures` and needs no change on the reading side.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace brickyard::sim {

// One raw event of a session, in the order it happened. `kind` is one of "ad" (an ad network
// event), "focus" (the app lost or regained focus), "reward" (a reward hook ran), "screen" (a
// scene or panel change), "player" (what the player model did: "leave", "return", "accept
// offer", "close early", ...).
struct SessionEvent {
    double time = 0;        // seconds since the session started
    std::string kind;
    std::string name;       // "admob interstitial Shown", "focus lost", "MainMenu", ...
    std::string detail;     // unit, cause of a failure, filler network; may be empty
    double value = 0;       // revenue in the report currency for paid impressions, else 0
};

struct SessionRecord {
    std::size_t configuration = 0;   // index into the run's configurations
    std::size_t player = 0;          // index of the simulated player
    std::size_t session = 0;         // 0 = the player's first session (a fresh install)
    double start_day = 0;            // days since the player's install when the session began
    double seconds = 0;              // session length in seconds of game time
    // Named measures, e.g. {"revenue", 0.0123}, {"revenue.applovin.interstitial", ...},
    // {"impressions.rewarded", 2}, {"time_in_ads", 0.08}, {"forced_ads_per_min", 0.3},
    // {"never.reward_granted_twice", 0}. Names are stable: reports, limits and tests use them.
    std::vector<std::pair<std::string, double>> measures;
    std::vector<SessionEvent> events;
};

}  // namespace brickyard::sim
