// Random numbers from the engine's generator, seeded per run so runs repeat.
#pragma once

namespace engine {

// An int in [min, max) (min when max <= min).
int random_range(int min_inclusive, int max_exclusive);
// A float in [min, max].
float random_range(float min_inclusive, float max_inclusive);
float random_value();   // [0, 1]

}  // namespace engine
