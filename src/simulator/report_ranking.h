// The ranking of configurations: by the objective's player mean (higher is better, or lower
// when minimising), those that meet every limit and show no fault first. A fault is a
// never-counter ("never.*": two full-screen ads at once, a reward granted twice, ...) above 0 in
// any session: such a configuration is not ranked unless faults are allowed. A limit holds when the configuration's player mean of its measure
// meets it, and holds surely when its whole 95 % interval does. The best configuration is the
// first that meets the limits; how sure that is comes from its paired difference against the
// runner-up (the next that meets them): the 95 % t interval and the share of bootstrap
// resamples of the players (fixed seed) in which the best still comes out ahead.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "simulator/report_figures.h"
#include "simulator/statistics.h"
#include "simulator/sweep.h"

namespace brickyard::sim {

struct LimitCheck {
    Limit limit;
    Summary figure;      // the measure's player summary
    bool holds = false;  // the mean meets the limit
    bool surely = false; // both ends of the interval meet it
};

struct RankedConfiguration {
    std::size_t configuration = 0;
    std::optional<int> rank;     // 1, 2, ... for those that meet every limit (and show no fault)
    Summary objective;
    std::vector<LimitCheck> checks;
    std::vector<std::pair<std::string, double>> faults;   // never-counters above 0: name, total over sessions
    bool meets_limits() const { return rank.has_value(); }
};

struct RankOptions {
    bool minimise = false;       // lower objective is better
    bool allow_faults = false;   // rank configurations whose never-counters fired
};

struct Ranking {
    std::string objective;
    RankOptions options;
    std::vector<RankedConfiguration> order;   // ranked ones first, best first; then the others by objective
    std::optional<std::size_t> best, runner_up;   // configuration indices
    PairedDifference best_minus_runner_up;   // the best's lead: runner-up minus best when minimising
    double share_best_ahead = 0.5;
    const RankedConfiguration& of(std::size_t configuration) const;
};

// `objective` is a player measure of the run (validated before the run).
Ranking rank_configurations(const RunFigures& run, const std::string& objective, const std::vector<Limit>& limits,
                            std::uint64_t seed, RankOptions options = {});

// "-time_in_ads" asks to minimise time_in_ads: the measure's name, and whether to minimise.
std::pair<std::string, bool> objective_direction(const std::string& objective);

// "limit op value" spelt as given, e.g. "<", for the reports.
const char* op_text(Limit::Op op);

}  // namespace brickyard::sim
