/*
 * Turns a seed and lattice coordinates into repeatable pseudo-random values with no stored table.
 * Gradient noise hashes the four lattice corners around a point and blends their slopes, and
 * fractal noise sums several such layers, so equal inputs give equal terrain in whatever order
 * they are asked for.
 */
#include "world/noise.h"

#include <cmath>

namespace world {

uint32_t hash_u32(uint32_t seed, int32_t x, int32_t y, int32_t z) {
    uint64_t h = seed * 0x9E3779B97F4A7C15ull;
    // The cast to 32 bits keeps a negative coordinate from sign-extending over the upper half; the
    // unsigned products wrap by definition.
    h ^= static_cast<uint32_t>(x) * 0xBF58476D1CE4E5B9ull;
    h = (h ^ (h >> 31)) * 0x94D049BB133111EBull;
    h ^= static_cast<uint32_t>(y) * 0xD6E8FEB86659FD93ull;
    h = (h ^ (h >> 29)) * 0xBF58476D1CE4E5B9ull;
    h ^= static_cast<uint32_t>(z) * 0x9E3779B97F4A7C15ull;
    h = (h ^ (h >> 32)) * 0x94D049BB133111EBull;
    return static_cast<uint32_t>(h ^ (h >> 29));
}

namespace {

float corner(uint32_t seed, int32_t x, int32_t z, float dx, float dz) {
    // Eight unit gradients around the circle.
    static constexpr float kGx[8] = {1, -1, 0, 0, 0.7071f, -0.7071f, 0.7071f, -0.7071f};
    static constexpr float kGz[8] = {0, 0, 1, -1, 0.7071f, 0.7071f, -0.7071f, -0.7071f};
    // The low three bits pick one of the eight gradients.
    uint32_t g = hash_u32(seed, x, 0, z) & 7;
    return kGx[g] * dx + kGz[g] * dz;
}

// Its slope is 0 at t = 0 and t = 1, so neighbouring cells join without a crease.
float fade(float t) { return t * t * t * (t * (t * 6 - 15) + 10); }

}  // namespace

float gradient_noise(uint32_t seed, float x, float z) {
    float fx = std::floor(x), fz = std::floor(z);
    int32_t x0 = static_cast<int32_t>(fx), z0 = static_cast<int32_t>(fz);
    float dx = x - fx, dz = z - fz;
    float n00 = corner(seed, x0, z0, dx, dz);
    float n10 = corner(seed, x0 + 1, z0, dx - 1, dz);
    float n01 = corner(seed, x0, z0 + 1, dx, dz - 1);
    float n11 = corner(seed, x0 + 1, z0 + 1, dx - 1, dz - 1);
    float u = fade(dx), v = fade(dz);
    float a = n00 + (n10 - n00) * u;
    float b = n01 + (n11 - n01) * u;
    return (a + (b - a) * v) * 1.4142f;
}

float fractal_noise(uint32_t seed, float x, float z, int octaves) {
    float sum = 0, amplitude = 1, total = 0;
    for (int i = 0; i < octaves; ++i) {
        sum += gradient_noise(seed + static_cast<uint32_t>(i) * 7919u, x, z) * amplitude;
        total += amplitude;
        amplitude *= 0.5f;
        x *= 2;
        z *= 2;
    }
    // Three octaves weigh 1 + 0.5 + 0.25 = 1.75; dividing by that keeps the range of a single
    // octave.
    return sum / total;
}

}  // namespace world
