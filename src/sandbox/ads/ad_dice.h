// Deterministic draws for a sandbox network: the same seed gives the same fills, latencies,
// fillers and revenues on every machine (no library distribution is involved).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sandbox/ads/behaviour_profile.h"

namespace sandbox {

class AdDice {
public:
    explicit AdDice(std::uint64_t seed) : state_(seed) {}

    // splitmix64: a full-period 64-bit sequence; unsigned arithmetic wraps by definition.
    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Uniform in [0, 1), from the top 53 bits.
    double unit() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }
    double in(SecondsRange r) { return r.min + (r.max - r.min) * unit(); }
    bool chance(double p) { return p >= 1 || (p > 0 && unit() < p); }
    // A filler by weight; `fallback` when there is none with a positive weight.
    const std::string& pick(const std::vector<MediatedNetwork>& fillers, const std::string& fallback) {
        double total = 0;
        for (auto& f : fillers) total += f.weight > 0 ? f.weight : 0;
        if (total <= 0) return fallback;
        double x = unit() * total;
        for (auto& f : fillers) {
            if (f.weight <= 0) continue;
            if (x < f.weight) return f.name;
            x -= f.weight;
        }
        for (auto it = fillers.rbegin(); it != fillers.rend(); ++it)
            if (it->weight > 0) return it->name;
        return fallback;
    }

private:
    std::uint64_t state_;
};

// A seed of its own for each network, derived from the run's seed.
inline std::uint64_t network_seed(std::uint64_t run_seed, AdNetwork network) {
    AdDice mix(run_seed ^ (0xA5A5A5A5ull + static_cast<std::uint64_t>(network) * 0x100000001B3ull));
    return mix.next();
}

// One stream per format of a network: a format that loads more or less often (a remote switch
// turning the rectangle on) leaves the draws of every other format as they were.
inline std::uint64_t format_seed(std::uint64_t network_seed, AdFormat format) {
    AdDice mix(network_seed ^ (0xC2B2AE3D27D4EB4Full * (static_cast<std::uint64_t>(format) + 1)));
    return mix.next();
}

class FormatDice {
public:
    explicit FormatDice(std::uint64_t network_seed) {
        for (std::size_t f = 0; f < kAdFormatCount; ++f) dice_.emplace_back(format_seed(network_seed, static_cast<AdFormat>(f)));
    }
    AdDice& operator[](AdFormat format) { return dice_[static_cast<std::size_t>(format)]; }

private:
    std::vector<AdDice> dice_;
};

}  // namespace sandbox
