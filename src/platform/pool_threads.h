// How many threads a worker pool of a game (the voxel world's mesher) starts when it is asked
// for one per core. A process that runs many games at once (the simulator runs one per core)
// lowers it before they start, so that the machine is not asked for a pool per core per game.
// Set before games start; read when a pool is made, from any thread.
#pragma once

#include <algorithm>
#include <atomic>
#include <thread>

namespace platform {

// 0: one per core, less one for the game's main thread.
inline std::atomic<int>& pool_threads_per_game() {
    static std::atomic<int> threads{0};
    return threads;
}

// The threads for a pool asked for `requested` (0 or less: one per core).
inline int pool_threads(int requested) {
    if (requested > 0) return requested;
    if (const int set = pool_threads_per_game().load(std::memory_order_relaxed); set > 0) return set;
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency()) - 1);
}

}  // namespace platform
