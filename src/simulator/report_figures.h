// The figures of a run, per configuration and measure, gathered from the session records by
// measure name (a measure the session side adds shows up with no change here).
//
// - Session figures: mean, median, p95 and 95 % CI over sessions; the same over first sessions
//   (session index 0, a fresh install) and over later sessions apart.
// - Player figures: each player's value (the mean over its sessions) and their summary; the
//   ranking, the limits and the paired differences use these, so every player weighs the same.
// - Revenue per player-day: a player-day is one calendar day of one simulated player, from its
//   install day to the day of its last simulated session, days without a session included
//   (floor(start_day of the last session) + 1 days). Each "revenue" or "revenue.*" measure gets a
//   player measure "revenue_per_player_day" / "revenue_per_player_day.*": the player's summed
//   revenue over its days.
// - Paired differences against the baseline (configuration 0), per player: the same player
//   indices and seeds play every configuration, so a configuration equal to the baseline
//   differs by 0 with interval [0, 0].
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "simulator/report_timeline.h"
#include "simulator/session_record.h"
#include "simulator/statistics.h"
#include "simulator/sweep.h"

namespace brickyard::sim {

// One session as the reports keep it: the record without its raw events, its timeline and seed.
struct KeptSession {
    SessionRecord record;   // events cleared
    std::uint64_t seed = 0;
    std::vector<TimelineMark> timeline;
    std::optional<double> measure(const std::string& name) const;
};

struct MeasureFigures {
    Summary sessions, first_sessions, later_sessions;   // empty (n = 0) for player-day measures
    Summary players;
    std::vector<double> per_player;                     // by player index; NaN when it never reported the measure
    std::optional<PairedDifference> vs_baseline;        // absent for the baseline
};

struct ConfigurationFigures {
    Configuration configuration;
    std::size_t sessions = 0, players = 0;
    double player_days = 0, seconds = 0;
    std::map<std::string, MeasureFigures> measures;
    std::size_t representative = 0;                     // index into RunFigures::sessions: the baseline's median-revenue
                                                        // session's player and session, in this configuration
    // Show times of full-screen ads over all sessions, per kFullScreenFormats entry.
    std::array<std::vector<double>, kFullScreenFormats.size()> show_times;
    const MeasureFigures* find(const std::string& name) const;
};

struct RunFigures {
    std::vector<ConfigurationFigures> configurations;
    std::vector<KeptSession> sessions;                  // in job order
    std::vector<std::string> measure_names;             // every session measure seen, sorted
    double longest_session = 0;
};

// Gathers records as they arrive (in any order), keeping no raw events.
class FigureCollector {
public:
    FigureCollector(std::vector<Configuration> configurations, std::size_t players);
    void add(const SessionRecord& record, std::uint64_t seed);
    RunFigures finish();

private:
    std::vector<Configuration> configurations_;
    std::size_t players_;
    RunFigures run_;
};

// Names of the player measures derived from session measures ("revenue_per_player_day", ...).
std::vector<std::string> player_day_measures(const std::vector<std::string>& session_measures);

}  // namespace brickyard::sim
