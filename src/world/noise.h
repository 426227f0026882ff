// Seeded integer hashes and 2D gradient noise for terrain and per-position random values.
#pragma once

#include <cstdint>

namespace world {

uint32_t hash_u32(uint32_t seed, int32_t x, int32_t y, int32_t z);
// Gradient noise in about [-1, 1]; smooth, 0 at integer points.
float gradient_noise(uint32_t seed, float x, float z);
// Octaves of gradient noise, each twice the frequency and half the amplitude.
float fractal_noise(uint32_t seed, float x, float z, int octaves);

}  // namespace world
