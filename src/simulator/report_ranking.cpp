/*
 * Turns a run's figures into an ordered list of configurations and measures the lead of the first
 * over the second. Each configuration is checked against the limits and for faults, which decides
 * whether it may have a rank; sorting then puts the rankable ones first, and only after that are
 * the rank numbers given out. Best and runner-up are read from the top of the sorted list and
 * compared player by player.
 */
#include "simulator/report_ranking.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace brickyard::sim {

const char* op_text(Limit::Op op) {
    switch (op) {
        case Limit::Op::Less: return "<";
        case Limit::Op::LessEqual: return "<=";
        case Limit::Op::Greater: return ">";
        case Limit::Op::GreaterEqual: return ">=";
    }
    return "?";
}

// Searches because the list is sorted by result, so a configuration's index is not its position.
// The reference points into this ranking and lives no longer than its list.
const RankedConfiguration& Ranking::of(std::size_t configuration) const {
    for (const RankedConfiguration& r : order)
        if (r.configuration == configuration) return r;
    throw std::out_of_range("no such configuration in the ranking");
}

std::pair<std::string, bool> objective_direction(const std::string& objective) {
    // Only one leading minus is taken off, and the rest is not checked here.
    if (!objective.empty() && objective[0] == '-') return {objective.substr(1), true};
    return {objective, false};
}

Ranking rank_configurations(const RunFigures& run, const std::string& objective, const std::vector<Limit>& limits,
                            std::uint64_t seed, RankOptions options) {
    Ranking ranking;
    ranking.objective = objective;
    ranking.options = options;
    for (std::size_t c = 0; c < run.configurations.size(); ++c) {
        const ConfigurationFigures& f = run.configurations[c];
        RankedConfiguration r;
        r.configuration = c;
        // Without the objective the summary keeps its default, which by itself does not bar the
        // configuration from a rank.
        if (const MeasureFigures* m = f.find(objective)) r.objective = m->players;
        bool all_hold = true;
        for (const Limit& limit : limits) {
            LimitCheck check;
            check.limit = limit;
            // A measure no session reported cannot be said to meet a limit.
            if (const MeasureFigures* m = f.find(limit.measure); m && m->players.n > 0) {
                check.figure = m->players;
                check.holds = limit.holds(m->players.mean);
                // The limits are one-sided, so if both ends meet one, everything between does too.
                // For "<= 0.1", a mean of 0.08 with interval [0.05, 0.11] holds, but not surely.
                check.surely = limit.holds(m->players.ci.low) && limit.holds(m->players.ci.high);
            }
            all_hold = all_hold && check.holds;
            r.checks.push_back(std::move(check));
        }
        for (const auto& [name, m] : f.measures)
            if (name.rfind("never.", 0) == 0 && m.sessions.n > 0 && m.sessions.mean > 0)
                r.faults.emplace_back(name, std::round(m.sessions.mean * static_cast<double>(m.sessions.n)));
        // The 0 is a placeholder that makes meets_limits() true for the sort; the real number
        // follows once the order is known.
        if (all_hold && (r.faults.empty() || options.allow_faults)) r.rank = 0;
        ranking.order.push_back(std::move(r));
    }
    // Stable, so equal objectives stay in configuration order.
    std::stable_sort(ranking.order.begin(), ranking.order.end(), [&](const RankedConfiguration& a, const RankedConfiguration& b) {
        if (a.meets_limits() != b.meets_limits()) return a.meets_limits();
        return options.minimise ? a.objective.mean < b.objective.mean : a.objective.mean > b.objective.mean;
    });
    int next = 1;
    for (RankedConfiguration& r : ranking.order)
        if (r.rank) r.rank = next++;

    // Rankable entries come first, so the first two places suffice, and a runner-up implies a
    // best.
    if (!ranking.order.empty() && ranking.order[0].meets_limits()) ranking.best = ranking.order[0].configuration;
    if (ranking.order.size() > 1 && ranking.order[1].meets_limits()) ranking.runner_up = ranking.order[1].configuration;
    if (ranking.best && ranking.runner_up) {
        const MeasureFigures* a = run.configurations[*ranking.best].find(objective);
        const MeasureFigures* b = run.configurations[*ranking.runner_up].find(objective);
        if (a && b) {
            std::vector<double> before, after, differences;
            for (std::size_t p = 0; p < a->per_player.size() && p < b->per_player.size(); ++p)
                if (!std::isnan(a->per_player[p]) && !std::isnan(b->per_player[p])) {
                    // The lead of the best: how much higher it is, or lower when minimising.
                    const double best = a->per_player[p], runner_up = b->per_player[p];
                    // The sides are swapped when minimising, so a lead is positive either way:
                    // best 2 against 5 when minimising, or 5 against 2 otherwise, both give 3.
                    // Players with NaN on either side are left out of all three lists, which keeps
                    // the pairs aligned.
                    before.push_back(options.minimise ? best : runner_up);
                    after.push_back(options.minimise ? runner_up : best);
                    differences.push_back(after.back() - before.back());
                }
            ranking.best_minus_runner_up = paired_difference(before, after);
            ranking.share_best_ahead = bootstrap_share_above_zero(differences, seed);
        }
    }
    return ranking;
}

}  // namespace brickyard::sim
