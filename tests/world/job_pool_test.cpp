// The worker pool signals only sleeping workers: no job may be left queued beside a sleeping
// worker, whoever submits and whenever the workers went to sleep.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include "world/job_pool.h"

namespace {

using namespace std::chrono_literals;

// Idle within a deadline, watched from outside so that a lost wake-up fails the test instead
// of hanging it (the pool's destructor wakes every worker and finishes the queue).
bool idle_within(world::JobPool& pool, std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (pool.pending() > 0)
        if (std::chrono::steady_clock::now() > deadline) return false;
        else std::this_thread::sleep_for(100us);
    pool.wait_idle();
    return true;
}

TEST(JobPool, EveryJobRunsOnceWhateverTheSubmittersAndPauses) {
    for (int threads : {1, 3, 8}) {
        world::JobPool pool(threads);
        std::atomic<int> ran{0};
        for (int round = 0; round < 20; ++round) {
            // Rounds alternate between workers all busy and all asleep when jobs arrive.
            if (round % 2) std::this_thread::sleep_for(2ms);
            std::vector<std::thread> submitters;
            for (int s = 0; s < 3; ++s)
                submitters.emplace_back([&pool, &ran, s] {
                    for (int j = 0; j < 50; ++j) {
                        pool.submit([&pool, &ran, j] {
                            ran.fetch_add(1);
                            // Jobs that queue more work, as a job finishing a column may.
                            if (j % 10 == 0) pool.submit([&ran] { ran.fetch_add(1); }, true);
                        }, s == 0 && j % 7 == 0);
                    }
                });
            for (auto& t : submitters) t.join();
            ASSERT_TRUE(idle_within(pool, 10s)) << threads << " workers, round " << round << ": a job was left queued";
            EXPECT_EQ(ran.load(), (round + 1) * 3 * 55) << threads << " workers";
            EXPECT_EQ(pool.pending(), 0u);
        }
    }
}

// One worker busy: the queue is taken urgent first, then in order.
TEST(JobPool, UrgentJobsGoFirst) {
    world::JobPool pool(1);
    std::promise<void> release;
    std::shared_future<void> gate = release.get_future().share();
    std::vector<int> order;
    pool.submit([gate] { gate.wait(); });
    for (int i = 0; i < 3; ++i) pool.submit([&order, i] { order.push_back(i); });
    pool.submit([&order] { order.push_back(9); }, true);
    release.set_value();
    ASSERT_TRUE(idle_within(pool, 20s));
    EXPECT_EQ(order, (std::vector<int>{9, 0, 1, 2}));
}

}  // namespace
