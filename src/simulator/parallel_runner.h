// Runs a list of independent jobs (simulated sessions) on several threads and hands their
// outcomes back in job order, so what the caller builds from them is the same for any number of
// threads. Each job runs whole on one worker thread; a job that builds a Game sees only that
// game's values (see main/game.h), so sessions do not meet.
#pragma once

#include <cstddef>
#include <exception>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/pool_threads.h"

namespace brickyard::sim {

// While it lives, each game's worker pools (the world's mesher) start `threads` threads: with a
// game per core, a pool per core per game would only crowd the cores. With
// platform::kJobsOnSubmittingThread they start none and each game runs its jobs on its own
// thread, as a game with one worker thread would land them.
class PoolThreadsPerGame {
public:
    explicit PoolThreadsPerGame(int threads) : previous_(platform::pool_threads_per_game().exchange(threads)) {}
    ~PoolThreadsPerGame() { platform::pool_threads_per_game().store(previous_); }
    PoolThreadsPerGame(const PoolThreadsPerGame&) = delete;
    PoolThreadsPerGame& operator=(const PoolThreadsPerGame&) = delete;

private:
    int previous_;
};

struct ParallelOptions {
    // 0: one per hardware thread.
    int threads = 0;
    // On the calling thread, after each job's outcome was taken: jobs done so far, of all.
    std::function<void(std::size_t done, std::size_t total)> progress;
    // Asked before each job starts (any thread); once true, no further job starts.
    std::function<bool()> stop;
};

// What one job left: its result, or the message of what it threw.
template <class Result>
struct JobOutcome {
    std::size_t index = 0;
    std::optional<Result> result;
    std::string error;
};

// The threads `options.threads` asks for, never more than `jobs` (at least 1).
int worker_count(const ParallelOptions& options, std::size_t jobs);

// The untyped core: run(i) on the workers for every i in [0, count) (it must not throw), then
// deliver(i) on the calling thread in increasing i, as soon as jobs 0..i are done. Returns the
// number of jobs run (fewer than count once stop() said so).
std::size_t run_indexed(std::size_t count, const std::function<void(std::size_t)>& run,
                        const std::function<void(std::size_t)>& deliver, const ParallelOptions& options);

// Runs job(i) for every i in [0, count) and gives each outcome to take() on the calling thread,
// in job order. A job that throws ends only itself: its outcome carries the message. Outcomes
// wait only until the jobs before them are done, so memory holds about one per thread.
template <class Result>
std::size_t run_in_parallel(std::size_t count, const std::function<Result(std::size_t)>& job,
                            const std::function<void(JobOutcome<Result>&&)>& take, const ParallelOptions& options = {}) {
    std::vector<std::optional<JobOutcome<Result>>> slots(count);
    auto run = [&](std::size_t i) {
        JobOutcome<Result> outcome;
        outcome.index = i;
        try {
            outcome.result.emplace(job(i));
        } catch (const std::exception& e) {
            outcome.error = e.what();
        } catch (...) {
            outcome.error = "unknown exception";
        }
        slots[i].emplace(std::move(outcome));
    };
    auto deliver = [&](std::size_t i) {
        JobOutcome<Result> outcome = std::move(*slots[i]);
        slots[i].reset();
        take(std::move(outcome));
    };
    return run_indexed(count, run, deliver, options);
}

// One or more jobs threw; what() lists each with its index.
class JobsFailed : public std::runtime_error {
public:
    struct Failure {
        std::size_t index;
        std::string message;
    };
    explicit JobsFailed(std::vector<Failure> failures);
    const std::vector<Failure>& failures() const { return failures_; }

private:
    std::vector<Failure> failures_;
};

// Every job's result in job order; after all ran, throws JobsFailed when any job threw.
template <class Result>
std::vector<Result> run_all(std::size_t count, const std::function<Result(std::size_t)>& job, const ParallelOptions& options = {}) {
    std::vector<Result> results;
    std::vector<JobsFailed::Failure> failures;
    run_in_parallel<Result>(count, job, [&](JobOutcome<Result>&& outcome) {
        if (outcome.result) results.push_back(std::move(*outcome.result));
        else failures.push_back({outcome.index, outcome.error});
    }, options);
    if (!failures.empty()) throw JobsFailed(std::move(failures));
    return results;
}

}  // namespace brickyard::sim
