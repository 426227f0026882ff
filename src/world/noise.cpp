/*
 * Turns a seed and coordinates into repeatable hashes and smooth 2D noise. The hash of a lattice
 * point picks its gradient, blend interpolates between the four corners of a cell, and the fractal
 * functions sum octaves of that. The point and grid versions must use the same octave seeds,
 * coordinates and blend to give equal values, so a change to one needs the same change in the
 * other.
 */
#include "world/noise.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace world {

// Coordinates are folded in one after another with mixing between them, so their order matters.
// Casting to uint32_t gives negative ones a defined value: -1 enters as 4294967295.
uint32_t hash_u32(uint32_t seed, int32_t x, int32_t y, int32_t z) {
    uint64_t h = seed * 0x9E3779B97F4A7C15ull;
    h ^= static_cast<uint32_t>(x) * 0xBF58476D1CE4E5B9ull;
    h = (h ^ (h >> 31)) * 0x94D049BB133111EBull;
    h ^= static_cast<uint32_t>(y) * 0xD6E8FEB86659FD93ull;
    h = (h ^ (h >> 29)) * 0xBF58476D1CE4E5B9ull;
    h ^= static_cast<uint32_t>(z) * 0x9E3779B97F4A7C15ull;
    h = (h ^ (h >> 32)) * 0x94D049BB133111EBull;
    return static_cast<uint32_t>(h ^ (h >> 29));
}

namespace {

// Eight unit gradients around the circle, by the low three bits of a lattice point's hash.
constexpr float kGx[8] = {1, -1, 0, 0, 0.7071f, -0.7071f, 0.7071f, -0.7071f};
// Paired with kGx by index: 1 is (-1, 0), 4 is (0.7071, 0.7071).
constexpr float kGz[8] = {0, 0, 1, -1, 0.7071f, 0.7071f, -0.7071f, -0.7071f};

uint32_t gradient_at(uint32_t seed, int32_t x, int32_t z) { return hash_u32(seed, x, 0, z) & 7; }

// Maps 0 to 0, 0.5 to 0.5 and 1 to 1 with zero slope and curvature at both ends, so neighbouring
// cells join without a crease.
float fade(float t) { return t * t * t * (t * (t * 6 - 15) + 10); }

// The noise inside one lattice cell from its corners' gradients (g00 at the cell's minimum
// corner), at offset (dx, dz) from that corner. Both the point and the grid noise come here, so
// they compute the same values.
inline float blend(uint32_t g00, uint32_t g10, uint32_t g01, uint32_t g11, float dx, float dz) {
    // Each corner gives the dot product of its gradient and the offset from that corner, which is
    // 0 at the corner itself.
    const float n00 = kGx[g00] * dx + kGz[g00] * dz;
    const float n10 = kGx[g10] * (dx - 1) + kGz[g10] * dz;
    const float n01 = kGx[g01] * dx + kGz[g01] * (dz - 1);
    const float n11 = kGx[g11] * (dx - 1) + kGz[g11] * (dz - 1);
    const float u = fade(dx), v = fade(dz);
    const float a = n00 + (n10 - n00) * u;
    const float b = n01 + (n11 - n01) * u;
    // Scales the peak to about 1: at the cell's centre, with all four gradients pointing inwards,
    // each corner gives 0.7071, and 0.7071 * 1.4142 is about 1.
    return (a + (b - a) * v) * 1.4142f;
}

// Gives each octave a lattice of its own; octave 0 uses the seed unchanged.
uint32_t octave_seed(uint32_t seed, int octave) { return seed + static_cast<uint32_t>(octave) * 7919u; }

}  // namespace

float gradient_noise(uint32_t seed, float x, float z) {
    // floor, not a plain cast, which rounds towards zero: -0.25 lies in cell -1 at offset 0.75.
    const float fx = std::floor(x), fz = std::floor(z);
    const int32_t x0 = static_cast<int32_t>(fx), z0 = static_cast<int32_t>(fz);
    return blend(gradient_at(seed, x0, z0), gradient_at(seed, x0 + 1, z0), gradient_at(seed, x0, z0 + 1),
                 gradient_at(seed, x0 + 1, z0 + 1), x - fx, z - fz);
}

// Needs at least one octave, because the sum is divided by the total amplitude (1.75 for three
// octaves).
float fractal_noise(uint32_t seed, float x, float z, int octaves) {
    float sum = 0, amplitude = 1, total = 0;
    for (int i = 0; i < octaves; ++i) {
        sum += gradient_noise(octave_seed(seed, i), x, z) * amplitude;
        total += amplitude;
        amplitude *= 0.5f;
        x *= 2;
        z *= 2;
    }
    return sum / total;
}

// The coordinates need no order, but the gradient table spans their whole range, so widely spread
// points cost memory. out must hold xs.size() * zs.size() floats.
void fractal_noise_grid(uint32_t seed, std::span<const float> xs, std::span<const float> zs, int octaves, float* out) {
    const size_t nx = xs.size(), nz = zs.size();
    if (nx == 0 || nz == 0) return;
    // Per point: the octave's coordinates, their cell and offset in it.
    std::vector<float> x(xs.begin(), xs.end()), z(zs.begin(), zs.end()), dx(nx), dz(nz), sums(nx * nz);
    std::vector<int32_t> cx(nx), cz(nz);
    float amplitude = 1, total = 0;
    std::vector<uint32_t> gradients;
    for (int octave = 0; octave < octaves; ++octave) {
        auto cells = [](const float* at, size_t n, int32_t* cell, float* offset) {
            int32_t lo = INT32_MAX, hi = INT32_MIN;
            for (size_t i = 0; i < n; ++i) {
                const float f = std::floor(at[i]);
                cell[i] = static_cast<int32_t>(f);
                offset[i] = at[i] - f;
                lo = std::min(lo, cell[i]);
                hi = std::max(hi, cell[i]);
            }
            return std::pair(lo, hi);
        };
        const auto [x_lo, x_hi] = cells(x.data(), nx, cx.data(), dx.data());
        const auto [z_lo, z_hi] = cells(z.data(), nz, cz.data(), dz.data());
        // The lattice points of every cell the grid touches, row by row in z.
        const size_t side = static_cast<size_t>(x_hi - x_lo) + 2;
        // Two more than the difference: cells 3 to 5 need lattice points 3 to 6, which is 5 - 3 +
        // 2 = 4.
        gradients.resize(side * (static_cast<size_t>(z_hi - z_lo) + 2));
        const uint32_t s = octave_seed(seed, octave);
        for (int32_t lz = z_lo; lz <= z_hi + 1; ++lz)
            for (int32_t lx = x_lo; lx <= x_hi + 1; ++lx)
                gradients[static_cast<size_t>(lz - z_lo) * side + static_cast<size_t>(lx - x_lo)] = gradient_at(s, lx, lz);
        for (size_t j = 0; j < nz; ++j) {
            const uint32_t* row = &gradients[static_cast<size_t>(cz[j] - z_lo) * side];
            for (size_t i = 0; i < nx; ++i) {
                // g[1] is the next lattice point in x and g[side] the next in z, matching blend's
                // corner order.
                const uint32_t* g = row + (cx[i] - x_lo);
                sums[j * nx + i] += blend(g[0], g[1], g[side], g[side + 1], dx[i], dz[j]) * amplitude;
            }
        }
        total += amplitude;
        amplitude *= 0.5f;
        for (size_t i = 0; i < nx; ++i) x[i] *= 2;
        for (size_t j = 0; j < nz; ++j) z[j] *= 2;
    }
    for (size_t k = 0; k < nx * nz; ++k) out[k] = sums[k] / total;
}

}  // namespace world
