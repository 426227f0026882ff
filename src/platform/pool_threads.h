// How many threads a worker pool of a game (the voxel world's mesher) starts when it is asked
// for one per core. A process that runs many games at once (the simulator runs one per core)
// lowers it before they start, so that the machine is not asked for a pool per core per game.
// Set before games start; read when a pool is made, from any thread.
#pragma once

#include <algorithm>
#include <atomic>
#include <thread>

namespace platform {

// 0: one per core, less one for the game's main thread; kJobsOnSubmittingThread: none.
inline std::atomic<int>& pool_threads_per_game() {
    static std::atomic<int> threads{0};
    return threads;
}

// A pool that starts no thread: each job runs on the thread that submits it, at once. A game
// that waits for its jobs at every frame anyway (a simulated session) meets the same world at
// the same frame as with one worker thread, without handing each job to another thread and
// waiting for it there.
inline constexpr int kJobsOnSubmittingThread = -1;

// The threads for a pool asked for `requested` (0 or less: one per core, or as set above);
// 0 for a pool that runs its jobs on the submitting thread.
inline int pool_threads(int requested) {
    if (requested > 0) return requested;
    if (const int set = pool_threads_per_game().load(std::memory_order_relaxed); set > 0) return set;
    else if (set == kJobsOnSubmittingThread) return 0;
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency()) - 1);
}

}  // namespace platform
