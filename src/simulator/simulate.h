// `brickyard simulate`: the ad-policy simulator. Every configuration of the sweep grid is
// played by the same players (same player indices and seeds); the report gives each measure's
// mean, median, p95 and 95 % interval, first and later sessions apart, revenue per player-day,
// paired differences to the baseline (the first configuration), and the ranking by the
// objective under the limits. Files under --out: report.txt, report.html, sessions.csv,
// events.csv, sweep.csv and the timeline PNGs.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "simulator/partial_result.h"
#include "simulator/session_record.h"

namespace brickyard {

struct SimulateOptions {
    std::filesystem::path assets_dir;      // empty: default_assets_dir()
    std::filesystem::path remote_config;   // empty: the bundled installation's remote configuration
    std::filesystem::path profile;         // empty: the bundled installation's "ad_profile", else assets/ads/default.json
    std::filesystem::path out;             // empty: the report on standard output only
    std::filesystem::path player;          // empty: the bundled player model, assets/simulator/player.json
    int players = 20;                      // players per configuration
    int sessions_per_player = 0;           // > 0: that many sessions a day apart; 0: the player model's schedule
    double minutes = 0;                    // > 0: every session lasts this long; 0: the player model's lengths
    int threads = 0;                       // players played at once; 0: one per hardware thread
    std::uint64_t seed = 1;
    std::vector<std::string> sweeps;       // "KEY=v1,v2,...", see sim/sweep.h for the key spellings
    std::vector<std::string> limits;       // "MEASURE<VALUE", "<=", ">", ">="
    std::string objective = "revenue_per_player_day";   // "-MEASURE" minimises it
    bool minimise = false;                 // rank by the lowest objective
    bool allow_faults = false;             // rank configurations whose never-counters fired
    std::optional<sim::Shard> shard;       // play only this shard's players and write a partial result under `out`
    std::string events = "all";            // events.csv: "all" sessions, "sampled" (one player in ten) or "none"
};

// Runs the sessions, prints the report on standard output (progress on standard error) and
// writes the files under `out`. Returns the process exit code. Throws sim::SimulationInputError
// for bad sweeps, limits or objective (before any session runs) and std::runtime_error for
// unreadable or malformed input files.
int run_simulate(const SimulateOptions& options);

// Reads the partial results of every shard of one run (files, or folders holding
// partial-*.jsonl) and writes the report and files a single run of all players writes (the
// machine time is the shards' sum). Refuses, naming the file, a shard of another run, a shard
// given twice, a missing shard or a partial that is malformed or incomplete
// (SimulationInputError).
int run_simulate_merge(const std::vector<std::filesystem::path>& inputs, const std::filesystem::path& out);

// One player's sessions under one configuration, in its own data directory.
struct PlayerJob {
    std::size_t configuration = 0;
    std::size_t player = 0;
};

// Runs every job on `threads` threads (0: one per hardware thread) and hands each job's records
// to `deliver` on the calling thread in job order, so what is built from them is the same for
// any number of threads. A job that throws ends only itself; the others run and then the
// failures are thrown together.
using PlayerRunner = std::function<std::vector<sim::SessionRecord>(const PlayerJob&)>;
using RecordSink = std::function<void(const PlayerJob&, std::vector<sim::SessionRecord>&&)>;
void run_player_jobs(const std::vector<PlayerJob>& jobs, const PlayerRunner& run, const RecordSink& deliver, int threads = 0);

}  // namespace brickyard
