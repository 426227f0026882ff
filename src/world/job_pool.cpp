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

std::function<void()> JobPool::marked(std::function<void()> job) {
    if (!mark_) return job;
    return [job = std::move(job), mark = mark_()]() mutable {
        job();
        mark.reset();
    };
}

size_t JobPool::claim_wakes(size_t jobs) {
    // Busy workers take the next job when theirs is done: only sleeping workers not
    // yet woken need a signal, one per job at most. A signal per job would cost the submitter a
    // system call each and wake threads that find the queue already emptied.
    const size_t wakes = std::min(jobs, sleeping_ - std::min(sleeping_, waking_));
    waking_ += wakes;
    return wakes;
}

void JobPool::wake(size_t workers) {
    // Outside the lock: a woken worker does not at once block on the lock its waker holds.
    for (size_t i = 0; i < workers; ++i) work_ready_.notify_one();
}

void JobPool::submit(std::function<void()> job, bool urgent) {
    job = marked(std::move(job));
    size_t wakes;
    {
        std::lock_guard lock(mutex_);
        if (urgent) queue_.push_front(std::move(job));
        else queue_.push_back(std::move(job));
        wakes = claim_wakes(1);
    }
    wake(wakes);
}

void JobPool::submit_all(std::vector<std::function<void()>> jobs, bool urgent) {
    if (jobs.empty()) return;
    for (auto& job : jobs) job = marked(std::move(job));
    size_t wakes;
    {
        std::lock_guard lock(mutex_);
        if (urgent) queue_.insert(queue_.begin(), std::make_move_iterator(jobs.begin()), std::make_move_iterator(jobs.end()));
        else queue_.insert(queue_.end(), std::make_move_iterator(jobs.begin()), std::make_move_iterator(jobs.end()));
        wakes = claim_wakes(jobs.size());
    }
    wake(wakes);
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
            do {
                work_ready_.wait(lock);
                // Every return from the wait takes a signal off the count, also when another
                // worker took the job first and this one sleeps again: counting only the wakes
                // that find work let the count grow past the sleepers, and then a submit woke
                // none of them (a burst ran on one worker, or a job waited beside sleepers).
                // A spurious wake-up makes the count err low, which costs a spare signal.
                if (waking_ > 0) --waking_;
            } while (!stopping_ && queue_.empty());
            --sleeping_;
        }
        if (queue_.empty()) return;   // stopping, and nothing left to do
        auto job = std::move(queue_.front());
        queue_.pop_front();
        ++running_;
        // Jobs still queued and a worker asleep: this worker wakes it rather than leaving every
        // wake of a burst to the submitter. Woken from here, it starts on another core, and
        // a burst's workers wake side by side (side by side with the submitter alone waking,
        // a burst of mesh jobs kept about twice as many workers busy).
        const size_t more = queue_.empty() ? 0 : claim_wakes(1);
        lock.unlock();
        wake(more);
        job();
        // The job's captures go before the pool counts it done: wait_idle() then means no job
        // holds anything of its submitter's.
        job = nullptr;
        lock.lock();
        --running_;
        if (queue_.empty() && running_ == 0) idle_.notify_all();
    }
}

}  // namespace world
