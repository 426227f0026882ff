/*
 * Hands job indexes to worker threads through an atomic counter and delivers the finished jobs on
 * the calling thread in index order. Workers and caller share the finished flags and two counts
 * under one mutex; a condition variable wakes the caller when they change. The workers are joined
 * before a normal return, because they use the locals of run_indexed by reference.
 */
#include "simulator/parallel_runner.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace brickyard::sim {

int worker_count(const ParallelOptions& options, std::size_t jobs) {
    int threads = options.threads > 0 ? options.threads : static_cast<int>(std::thread::hardware_concurrency());
    threads = std::max(threads, 1);
    if (jobs < static_cast<std::size_t>(threads)) threads = static_cast<int>(std::max<std::size_t>(jobs, 1));
    return threads;
}

std::size_t run_indexed(std::size_t count, const std::function<void(std::size_t)>& run,
                        const std::function<void(std::size_t)>& deliver, const ParallelOptions& options) {
    if (count == 0) return 0;
    std::atomic<std::size_t> next{0};
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<char> finished(count, 0);   // guarded by mutex
    std::size_t started = 0;                 // guarded by mutex: jobs taken by a worker
    int workers_left = worker_count(options, count);

    auto work = [&] {
        for (;;) {
            if (options.stop && options.stop()) break;
            // Indexes are taken in increasing order without gaps, so once all workers have left,
            // the jobs that ran are exactly 0 to started - 1.
            const std::size_t i = next.fetch_add(1);
            if (i >= count) break;
            {
                std::lock_guard lock(mutex);
                ++started;
            }
            run(i);
            {
                std::lock_guard lock(mutex);
                finished[i] = 1;
            }
            changed.notify_one();
        }
        {
            std::lock_guard lock(mutex);
            --workers_left;
        }
        changed.notify_one();
    };

    std::vector<std::thread> threads;
    // Copied before any thread starts, since a worker that finds nothing to do lowers workers_left
    // while the loop below is still creating threads.
    const int thread_count = workers_left;
    threads.reserve(static_cast<std::size_t>(thread_count));
    for (int t = 0; t < thread_count; ++t) threads.emplace_back(work);

    // Delivers in order; a job that never started (stop) ends the delivery with the ones before it.
    std::size_t delivered = 0;
    std::unique_lock lock(mutex);
    while (delivered < count) {
        // With 10 jobs and a stop after 4 were taken, job 4 never finishes: the wait ends when the
        // workers are gone and 4 >= 4, and 4 is returned.
        changed.wait(lock, [&] { return finished[delivered] || (workers_left == 0 && delivered >= started); });
        if (!finished[delivered]) break;
        // Released so that workers can record their jobs while deliver and progress run.
        lock.unlock();
        deliver(delivered);
        ++delivered;
        if (options.progress) options.progress(delivered, count);
        lock.lock();
    }
    lock.unlock();
    for (std::thread& t : threads) t.join();
    return delivered;
}

namespace {

std::string describe(const std::vector<JobsFailed::Failure>& failures) {
    std::string text = std::to_string(failures.size()) + (failures.size() == 1 ? " job failed" : " jobs failed");
    for (const JobsFailed::Failure& f : failures) text += "\n  job " + std::to_string(f.index) + ": " + f.message;
    return text;
}

}  // namespace

// The base class is initialised first, so describe reads the failures before they are moved.
JobsFailed::JobsFailed(std::vector<Failure> failures) : std::runtime_error(describe(failures)), failures_(std::move(failures)) {}

}  // namespace brickyard::sim
