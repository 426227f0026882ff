#include "simulator/statistics.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace brickyard::sim {

namespace {

double mean_of(const std::vector<double>& v) {
    return v.empty() ? 0 : std::accumulate(v.begin(), v.end(), 0.0) / static_cast<double>(v.size());
}

// Half width of the 95 % t interval of the mean; 0 when the sample has no spread.
double half_width(const std::vector<double>& v, double mean) {
    if (v.size() < 2) return 0;
    double squares = 0;
    for (double x : v) squares += (x - mean) * (x - mean);
    const double n = static_cast<double>(v.size());
    return t_quantile_975(v.size() - 1) * std::sqrt(squares / (n - 1)) / std::sqrt(n);
}

// A small deterministic generator for the bootstrap (splitmix64), so the share repeats per seed.
struct SplitMix {
    std::uint64_t state;
    std::uint64_t next() {
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
};

}  // namespace

double t_quantile_975(std::size_t df) {
    static constexpr double kTable[] = {12.706, 4.303, 3.182, 2.776, 2.571, 2.447, 2.365, 2.306, 2.262, 2.228,
                                        2.201,  2.179, 2.160, 2.145, 2.131, 2.120, 2.110, 2.101, 2.093, 2.086,
                                        2.080,  2.074, 2.069, 2.064, 2.060, 2.056, 2.052, 2.048, 2.045, 2.042};
    if (df == 0) df = 1;
    if (df <= std::size(kTable)) return kTable[df - 1];
    // Beyond the table, the expansion of t in powers of 1/df around the normal quantile (good to
    // three decimals from df = 30 on).
    const double z = 1.959964, d = static_cast<double>(df);
    return z + (z * z * z + z) / (4 * d) + (5 * std::pow(z, 5) + 16 * z * z * z + 3 * z) / (96 * d * d);
}

Summary summarise(std::vector<double> values) {
    Summary s;
    s.n = values.size();
    if (values.empty()) return s;
    std::sort(values.begin(), values.end());
    s.mean = mean_of(values);
    const std::size_t n = values.size();
    s.median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    const auto rank = static_cast<std::size_t>(std::ceil(0.95 * static_cast<double>(n)));
    s.p95 = values[std::clamp<std::size_t>(rank, 1, n) - 1];
    const double h = half_width(values, s.mean);
    s.ci = {s.mean - h, s.mean + h};
    return s;
}

PairedDifference paired_difference(const std::vector<double>& before, const std::vector<double>& after) {
    std::vector<double> d;
    d.reserve(before.size());
    for (std::size_t i = 0; i < before.size() && i < after.size(); ++i) d.push_back(after[i] - before[i]);
    PairedDifference p;
    p.n = d.size();
    p.mean = mean_of(d);
    const double h = half_width(d, p.mean);
    p.ci = {p.mean - h, p.mean + h};
    return p;
}

double bootstrap_share_above_zero(const std::vector<double>& differences, std::uint64_t seed, int resamples) {
    if (differences.empty() || resamples <= 0) return 0.5;
    SplitMix dice{seed};
    const std::size_t n = differences.size();
    double score = 0;
    for (int r = 0; r < resamples; ++r) {
        double sum = 0;
        for (std::size_t i = 0; i < n; ++i) sum += differences[dice.next() % n];
        // A tie counts half, so identical configurations come out at 0.5, not 0.
        score += sum > 0 ? 1 : sum == 0 ? 0.5 : 0;
    }
    return score / resamples;
}

}  // namespace brickyard::sim
