/*
 * Runs queued functions on threads started by the constructor and bound to the game that was
 * current there. submit() queues a job and wakes a worker, run() takes jobs from the front, and
 * wait_idle() sleeps until the queue is empty and the last job has ended. The queue, running count
 * and stop flag share one mutex, which is released while a job runs.
 */
#include "world/job_pool.h"

#include <algorithm>

#include "platform/game_local.h"
#include "platform/pool_threads.h"

namespace world {

JobPool::JobPool(int threads) {
    threads = platform::pool_threads(threads);
    threads_.reserve(static_cast<size_t>(threads));
    // Jobs run the game's hooks, which reach that game's world and values.
    platform::GameLocals& game = platform::current_game_locals();
    for (int i = 0; i < threads; ++i)
        threads_.emplace_back([this, &game] {
            platform::GameScope scope(game);
            run();
        });
}

JobPool::~JobPool() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    work_ready_.notify_all();
    for (auto& t : threads_) t.join();
}

void JobPool::submit(std::function<void()> job, bool urgent) {
    // The mark is taken on the submitting thread, so its handle covers the time in the queue too.
    if (mark_)
        job = [job = std::move(job), mark = mark_()]() mutable {
            job();
            mark.reset();
        };
    {
        std::lock_guard lock(mutex_);
        // Of two urgent jobs queued in a row, the second runs first.
        if (urgent) queue_.push_front(std::move(job));
        else queue_.push_back(std::move(job));
    }
    work_ready_.notify_one();
}

void JobPool::wait_idle() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return queue_.empty() && running_ == 0; });
}

size_t JobPool::pending() const {
    std::lock_guard lock(mutex_);
    return queue_.size() + running_;
}

void JobPool::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        work_ready_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (queue_.empty()) return;   // stopping, and nothing left to do
        auto job = std::move(queue_.front());
        queue_.pop_front();
        ++running_;
        lock.unlock();
        job();
        lock.lock();
        --running_;
        if (queue_.empty() && running_ == 0) idle_.notify_all();
    }
}

}  // namespace world
