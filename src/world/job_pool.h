// A fixed set of worker threads running queued jobs, urgent ones first.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace world {

class JobPool {
public:
    // threads <= 0: platform::pool_threads_per_game() if set, else one per core less one for
    // the main thread (at least one).
    explicit JobPool(int threads);
    ~JobPool();   // finishes the queued jobs, then joins
    JobPool(const JobPool&) = delete;
    JobPool& operator=(const JobPool&) = delete;

    // Called at each submit; the handle it returns is held until that job has run. A headless
    // game passes its main-thread queue's work mark, so its frames wait for the world's jobs and
    // every run lands their results on the same frame. Set before the first submit.
    void set_job_mark(std::function<std::shared_ptr<void>()> mark) { mark_ = std::move(mark); }
    // Thread-safe.
    void submit(std::function<void()> job, bool urgent = false);
    // Several jobs under one lock, in their order (urgent ones go before the queue, still in
    // their order). Thread-safe.
    void submit_all(std::vector<std::function<void()>> jobs, bool urgent = false);
    // Blocks until the queue is empty and no job runs.
    void wait_idle();
    size_t pending() const;
    int thread_count() const { return static_cast<int>(threads_.size()); }

private:
    void run();
    // Under the lock: how many sleeping workers to wake for `jobs` new jobs; counts them woken.
    size_t claim_wakes(size_t jobs);
    void wake(size_t workers);
    std::function<void()> marked(std::function<void()> job);

    mutable std::mutex mutex_;
    std::condition_variable work_ready_;
    std::condition_variable idle_;
    std::deque<std::function<void()>> queue_;
    size_t running_ = 0;
    size_t sleeping_ = 0;   // workers waiting for work
    size_t waking_ = 0;     // signals sent to sleeping workers that none has taken yet
    bool stopping_ = false;
    std::vector<std::thread> threads_;
    std::function<std::shared_ptr<void>()> mark_;
};

}  // namespace world
