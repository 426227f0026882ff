// The runner hands outcomes back in job order whatever the threads do, keeps every other job's
// result when one throws, and starts nothing once told to stop.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "simulator/parallel_runner.h"

namespace {

using brickyard::sim::JobOutcome;
using brickyard::sim::ParallelOptions;

// Later jobs finish first: job i sleeps longer the smaller i is.
int slow_square(std::size_t i, std::size_t count) {
    // With 24 jobs, job 0 sleeps 48 ms and job 23 only 2 ms, so several workers finish jobs in an
    // order unlike the index order. An i above count would wrap the unsigned subtraction, so
    // callers pass the same count they give the runner.
    std::this_thread::sleep_for(std::chrono::milliseconds(2 * static_cast<int>(count - i)));
    // Throws at 3, 10 and 17 when there are 24 jobs, and at 3 and 10 when there are 12.
    if (i % 7 == 3) throw std::runtime_error("job " + std::to_string(i) + " broke");
    return static_cast<int>(i * i);
}

TEST(ParallelRunner, OutcomesComeInJobOrderAndAFailureEndsOnlyItsOwnJob) {
    constexpr std::size_t kJobs = 24;
    // One worker gives the sequential case, 2 and 5 give real overlap, and 0 leaves the number to
    // worker_count.
    for (int threads : {1, 2, 5, 0}) {
        SCOPED_TRACE("threads " + std::to_string(threads));
        ParallelOptions options;
        options.threads = threads;
        std::vector<std::size_t> progress;
        options.progress = [&](std::size_t done, std::size_t total) {
            EXPECT_EQ(total, kJobs);
            // Written without the mutex: the test relies on progress calls not overlapping each
            // other.
            progress.push_back(done);
        };
        std::set<std::thread::id> workers;
        std::mutex mutex;
        std::vector<JobOutcome<int>> seen;
        const std::function<int(std::size_t)> job = [&](std::size_t i) {
            {
                // Jobs run on several workers at once, so the shared set needs the lock. The inner
                // block releases it before slow_square, or the sleeps would run one after another
                // and hide any ordering mistake.
                std::lock_guard lock(mutex);
                workers.insert(std::this_thread::get_id());
            }
            return slow_square(i, kJobs);
        };
        const std::size_t ran = brickyard::sim::run_in_parallel<int>(kJobs, job, [&](JobOutcome<int>&& o) { seen.push_back(std::move(o)); }, options);

        EXPECT_EQ(ran, kJobs);
        // Fatal on a mismatch, because the loop below indexes seen up to kJobs.
        ASSERT_EQ(seen.size(), kJobs);
        for (std::size_t i = 0; i < kJobs; ++i) {
            EXPECT_EQ(seen[i].index, i);
            if (i % 7 == 3) {
                EXPECT_FALSE(seen[i].result);
                EXPECT_EQ(seen[i].error, "job " + std::to_string(i) + " broke");
            } else {
                // Fatal, so that an empty result is not dereferenced on the next line.
                ASSERT_TRUE(seen[i].result);
                EXPECT_EQ(*seen[i].result, static_cast<int>(i * i));
            }
            EXPECT_EQ(progress[i], i + 1);
        }
        // Which workers get a job depends on the machine's load: a busy machine may start the
        // first workers' next jobs before the last workers have started at all.
        EXPECT_GE(workers.size(), 1u);
        // The bound comes from worker_count and not from threads, since threads 0 stands for a
        // number that depends on the machine.
        EXPECT_LE(static_cast<int>(workers.size()), brickyard::sim::worker_count(options, kJobs));
        EXPECT_FALSE(workers.count(std::this_thread::get_id())) << "jobs run on workers, the caller takes outcomes";
    }
}

TEST(ParallelRunner, RunAllNamesEveryFailedJobAfterTheOthersRan) {
    std::atomic<int> ran{0};
    const std::function<int(std::size_t)> job = [&](std::size_t i) {
        // Counted before slow_square can throw, so the total of 12 includes the two jobs that fail
        // as well as the ten that succeed.
        ++ran;
        return slow_square(i, 12);
    };
    ParallelOptions options;
    options.threads = 3;
    try {
        brickyard::sim::run_all<int>(12, job, options);
        FAIL() << "expected JobsFailed";
    } catch (const brickyard::sim::JobsFailed& e) {
        ASSERT_EQ(e.failures().size(), 2u);
        EXPECT_EQ(e.failures()[0].index, 3u);
        EXPECT_EQ(e.failures()[1].index, 10u);
        // The message is the number of failures, then one indented line for each with the job's
        // index and the text of its exception.
        EXPECT_EQ(std::string(e.what()), "2 jobs failed\n  job 3: job 3 broke\n  job 10: job 10 broke");
    }
    EXPECT_EQ(ran.load(), 12);
}

TEST(ParallelRunner, AfterStopNoJobStartsAndTheDoneOnesAreStillDelivered) {
    std::atomic<int> started{0};
    ParallelOptions options;
    options.threads = 2;
    // The fifth start turns this true. If the other worker had already asked while the count was
    // 4, its job still starts, which makes six the most that two workers can run. The counter is
    // atomic because jobs raise it while this reads it.
    options.stop = [&] { return started.load() >= 5; };
    std::vector<std::size_t> delivered;
    const std::function<int(std::size_t)> job = [&](std::size_t i) {
        ++started;
        return static_cast<int>(i);
    };
    const std::size_t ran = brickyard::sim::run_in_parallel<int>(100, job, [&](JobOutcome<int>&& o) { delivered.push_back(o.index); }, options);
    EXPECT_GE(ran, 5u);
    EXPECT_LE(ran, 6u) << "each worker may have taken one job before it saw the stop";
    ASSERT_EQ(delivered.size(), ran);
    // What was delivered is the unbroken run 0 to ran - 1: stopping leaves no gap in the indices.
    for (std::size_t i = 0; i < ran; ++i) EXPECT_EQ(delivered[i], i);
}

TEST(ParallelRunner, NoJobsRunsNothingAndThreadsNeverOutnumberJobs) {
    // If a job did run, its outcome would also reach the callback below, whose FAIL reports it.
    const std::function<int(std::size_t)> job = [](std::size_t) -> int { throw std::logic_error("no job should run"); };
    EXPECT_EQ(brickyard::sim::run_in_parallel<int>(0, job, [](JobOutcome<int>&&) { FAIL(); }), 0u);
    ParallelOptions options;
    options.threads = 8;
    EXPECT_EQ(brickyard::sim::worker_count(options, 3), 3);
    // Even with no jobs the count stays at one or more.
    EXPECT_EQ(brickyard::sim::worker_count(options, 0), 1);
    options.threads = 0;
    // With 100000 jobs the job count does not limit the result, so the hardware's number shows
    // through. hardware_concurrency may return 0 when it cannot tell, hence the floor of 1.
    EXPECT_EQ(brickyard::sim::worker_count(options, 100000), static_cast<int>(std::max(1u, std::thread::hardware_concurrency())));
}

}  // namespace
