// Statistics of the simulator's measures: a summary of one sample (mean, median, p95 and the
// 95 % confidence interval of the mean), paired differences between two configurations played
// by the same players, and how sure a ranking is. Plain functions on plain vectors.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace brickyard::sim {

struct Interval {
    double low = 0;
    double high = 0;
    bool contains(double v) const { return low <= v && v <= high; }
};

struct Summary {
    std::size_t n = 0;
    double mean = 0;
    double median = 0;
    double p95 = 0;      // nearest rank: the smallest value with at least 95 % of the sample at or below it
    Interval ci;         // 95 % interval of the mean: mean ± t(0.975, n-1)·s/√n; [mean, mean] when n < 2
};

// Empty input gives n = 0 and zeros.
Summary summarise(std::vector<double> values);

// Two-sided 95 % quantile of Student's t with `df` degrees of freedom (t(0.975, df)); df >= 1.
double t_quantile_975(std::size_t df);

// The mean of `after[i] - before[i]` with its 95 % t interval from the per-pair differences.
// Equal inputs give 0 with the interval [0, 0]. Both vectors have the same length.
struct PairedDifference {
    std::size_t n = 0;
    double mean = 0;
    Interval ci;
};
PairedDifference paired_difference(const std::vector<double>& before, const std::vector<double>& after);

// The share of bootstrap resamples of `differences` (players drawn with replacement, a fixed
// seed, so a run repeats) whose mean is above 0: how often the first configuration of the pair
// still comes out ahead when the players are redrawn. 0.5 for an empty or all-zero sample.
double bootstrap_share_above_zero(const std::vector<double>& differences, std::uint64_t seed, int resamples = 2000);

}  // namespace brickyard::sim
