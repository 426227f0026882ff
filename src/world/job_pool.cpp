#include "world/job_pool.h"

#include <algorithm>

#include "platform/game_local.h"
#include "platform/pool_threads.h"

namespace world {

JobPool::JobPool(int threads) {
    threads = platform::pool_threads(threads);
    inline_ = threads == 0;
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
    if (inline_) {
        job();
        return;
    }
    if (mark_)
        job = [job = std::move(job), mark = mark_()]() mutable {
            job();
            mark.reset();
        };
    bool wake = false;
    {
        std::lock_guard lock(mutex_);
        if (urgent) queue_.push_front(std::move(job));
        else queue_.push_back(std::move(job));
        // Busy workers take the next job when theirs is done: only a sleeping worker not yet
        // woken needs a signal. A signal per job costs the submitter a system call each and
        // wakes threads that find the queue already emptied.
        if (sleeping_ > waking_) {
            ++waking_;
            wake = true;
        }
    }
    if (wake) work_ready_.notify_one();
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
        if (!stopping_ && queue_.empty()) {
            ++sleeping_;
            work_ready_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            --sleeping_;
            // A spurious wake-up may take another's signal: the count only errs low, which
            // costs a spare signal, never a job left queued beside a sleeping worker.
            if (waking_ > 0) --waking_;
        }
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
