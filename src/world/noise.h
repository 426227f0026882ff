// Seeded integer hashes and 2D gradient noise for terrain and per-position random values.
#pragma once

#include <cstdint>
#include <span>

namespace world {

uint32_t hash_u32(uint32_t seed, int32_t x, int32_t y, int32_t z);
// Gradient noise in about [-1, 1]; smooth, 0 at integer points.
float gradient_noise(uint32_t seed, float x, float z);
// Octaves of gradient noise, each twice the frequency and half the amplitude.
float fractal_noise(uint32_t seed, float x, float z, int octaves);
// fractal_noise at every point of a grid, the same values: out[j * xs.size() + i] is the noise at
// (xs[i], zs[j]). Each octave's lattice gradients are hashed once for the whole grid instead of
// four times a point.
void fractal_noise_grid(uint32_t seed, std::span<const float> xs, std::span<const float> zs, int octaves, float* out);

}  // namespace world
