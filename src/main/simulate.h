// `brickyard simulate`: the ad-policy simulator. Runs N headless sessions of M minutes per
// remote configuration and reports impressions, revenue, pacing, back-to-back full-screen ads,
// rewards and what should never happen; writes a CSV of every ad event, a timeline picture of
// one session and a table of the sweep.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace brickyard {

struct SimulateOptions {
    std::filesystem::path remote_config;   // empty: the bundled installation's remote configuration
    std::filesystem::path profile;         // empty: the bundled installation's "ad_profile", else assets/ads/default.json
    std::filesystem::path player;          // empty: the bundled player model
    std::filesystem::path out;             // empty: the report on standard output only
    int sessions = 20;
    double minutes = 10;
    std::uint64_t seed = 1;
    int threads = 0;                       // sessions run at once; 0: one per hardware thread
    std::string sweep_key;                 // empty: no sweep
    std::vector<std::string> sweep_values;
};

// Runs the sessions, prints the report on standard output (progress on standard error) and
// writes the files under `out`. The process exit code; throws std::runtime_error for
// unreadable or malformed input files.
int run_simulate(const SimulateOptions& options);

}  // namespace brickyard
