// A pool made while games run their jobs on their own thread (platform::kJobsOnSubmittingThread,
// as the simulator sets it) starts no worker: each job, and every job it submits, has run on the
// submitting thread before submit returns, and the pool counts as one worker for the callers'
// caps. Pools asked for threads, or made after the setting is lifted, start workers as before.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/pool_threads.h"
#include "world/job_pool.h"

namespace {

class JobsOnTheSubmittingThread {
public:
    JobsOnTheSubmittingThread() : previous_(platform::pool_threads_per_game().exchange(platform::kJobsOnSubmittingThread)) {}
    ~JobsOnTheSubmittingThread() { platform::pool_threads_per_game().store(previous_); }

private:
    int previous_;
};

TEST(JobPoolInline, JobsRunInSubmitOnTheCallersThreadInOrder) {
    std::vector<int> order;
    std::vector<std::thread::id> ran_on;
    {
        JobsOnTheSubmittingThread inline_jobs;
        world::JobPool pool(0);
        EXPECT_EQ(pool.thread_count(), 1);
        pool.submit([&] {
            order.push_back(1);
            ran_on.push_back(std::this_thread::get_id());
            pool.submit([&] { order.push_back(2); }, true);
            order.push_back(3);
        });
        EXPECT_EQ(order, (std::vector<int>{1, 2, 3})) << "a job and the job it submits ran before submit returned";
        EXPECT_EQ(pool.pending(), 0u);
        pool.wait_idle();
        ASSERT_EQ(ran_on.size(), 1u);
        EXPECT_EQ(ran_on[0], std::this_thread::get_id());

        world::JobPool asked(2);   // a pool asked for threads gets them
        EXPECT_EQ(asked.thread_count(), 2);
        std::thread::id worker;
        asked.submit([&] { worker = std::this_thread::get_id(); });
        asked.wait_idle();
        EXPECT_NE(worker, std::this_thread::get_id());
    }
    world::JobPool after(0);
    EXPECT_GE(after.thread_count(), 1);
    std::thread::id worker;
    after.submit([&] { worker = std::this_thread::get_id(); });
    after.wait_idle();
    EXPECT_NE(worker, std::this_thread::get_id()) << "with the setting lifted, jobs go to workers again";
}

}  // namespace
