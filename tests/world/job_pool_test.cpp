// The worker pool signals only sleeping workers: no job may be left queued beside a sleeping
// worker, whoever submits and whenever the workers went to sleep.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "world/job_pool.h"

namespace {

using namespace std::chrono_literals;

void keep(int value) {
    static std::atomic<int> sink{0};
    sink.fetch_add(value, std::memory_order_relaxed);
}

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
                    // The third submitter hands its jobs over in batches of ten.
                    std::vector<std::function<void()>> batch;
                    for (int j = 0; j < 50; ++j) {
                        auto job = [&pool, &ran, j] {
                            ran.fetch_add(1);
                            // Jobs that queue more work, as a job finishing a column may.
                            if (j % 10 == 0) pool.submit([&ran] { ran.fetch_add(1); }, true);
                        };
                        if (s < 2) pool.submit(job, s == 0 && j % 7 == 0);
                        else batch.push_back(job);
                        if (batch.size() == 10) pool.submit_all(std::exchange(batch, {}), j % 20 == 9);
                    }
                });
            for (auto& t : submitters) t.join();
            ASSERT_TRUE(idle_within(pool, 10s)) << threads << " workers, round " << round << ": a job was left queued";
            EXPECT_EQ(ran.load(), (round + 1) * 3 * 55) << threads << " workers";
            EXPECT_EQ(pool.pending(), 0u);
        }
    }
}

// After many bursts, each a race between woken workers and busy ones for the same jobs, an idle
// pool still wakes every worker for as many jobs: each job here waits until all of them run at
// once. A count of signals on their way that grew past the sleepers left workers asleep beside
// queued jobs.
TEST(JobPool, AfterManyBurstsEveryWorkerWakesAgain) {
    constexpr int kThreads = 6;
    world::JobPool pool(kThreads);
    std::atomic<int> ran{0};
    for (int burst = 0; burst < 300; ++burst) {
        for (int j = 0; j < kThreads * 3; ++j) pool.submit([&ran] { ran.fetch_add(1); });
        pool.wait_idle();
    }
    ASSERT_EQ(ran.load(), 300 * kThreads * 3);
    std::atomic<int> running{0}, together{0};
    for (int j = 0; j < kThreads; ++j)
        pool.submit([&] {
            running.fetch_add(1);
            const auto deadline = std::chrono::steady_clock::now() + 10s;
            while (running.load() < kThreads && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
            if (running.load() == kThreads) together.fetch_add(1);
        });
    ASSERT_TRUE(idle_within(pool, 30s));
    EXPECT_EQ(together.load(), kThreads) << "not every worker was woken for the jobs";
}

// One worker busy: the queue is taken urgent first (batches in their order), then in order.
TEST(JobPool, UrgentJobsGoFirst) {
    world::JobPool pool(1);
    std::promise<void> release;
    std::shared_future<void> gate = release.get_future().share();
    std::vector<int> order;
    // The worker is held in the first job before the others come.
    std::promise<void> holding;
    pool.submit([gate, &holding] {
        holding.set_value();
        gate.wait();
    });
    holding.get_future().wait();
    for (int i = 0; i < 3; ++i) pool.submit([&order, i] { order.push_back(i); });
    pool.submit([&order] { order.push_back(9); }, true);
    pool.submit_all({[&order] { order.push_back(3); }, [&order] { order.push_back(4); }});
    pool.submit_all({[&order] { order.push_back(7); }, [&order] { order.push_back(8); }}, true);
    release.set_value();
    ASSERT_TRUE(idle_within(pool, 20s));
    EXPECT_EQ(order, (std::vector<int>{7, 8, 9, 0, 1, 2, 3, 4}));
}

// A job's captures are gone by the time wait_idle() returns: a submitter may then drop what it
// shared with its jobs and find itself the only holder.
TEST(JobPool, JobsReleaseTheirCapturesBeforeThePoolIsIdle) {
    world::JobPool pool(4);
    auto shared = std::make_shared<int>(0);
    for (int round = 0; round < 200; ++round) {
        for (int j = 0; j < 8; ++j) pool.submit([shared] { keep(*shared); });
        pool.wait_idle();
        ASSERT_EQ(shared.use_count(), 1) << "round " << round;
    }
}

}  // namespace
