// The main thread's queue: work finished on other threads posts its continuation here, and the
// engine runs it at the start of the next frame, on the main thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

namespace engine {

class MainThreadQueue : public std::enable_shared_from_this<MainThreadQueue> {
public:
    // Thread-safe.
    void post(std::function<void()> work) {
        std::lock_guard lock(mutex_);
        pending_.push_back(std::move(work));
    }
    // Main thread: runs everything posted so far (work posted while draining waits a frame).
    void drain() {
        std::vector<std::function<void()>> now;
        {
            std::lock_guard lock(mutex_);
            now.swap(pending_);
        }
        for (auto& work : now) work();
    }
    bool empty() const {
        std::lock_guard lock(mutex_);
        return pending_.empty();
    }

    // Thread-safe. Marks work in flight on another thread that will post here; the mark ends
    // when the returned handle is dropped (after posting). `due` is when its result is wanted on
    // the headless script clock (seconds; -infinity: at once). Headless runs wait, before each
    // frame, for the work due by that frame, so results land on the same frame in every run.
    std::shared_ptr<void> begin_work(double due = -std::numeric_limits<double>::infinity()) {
        std::multiset<double>::iterator mark;
        {
            std::lock_guard lock(mutex_);
            mark = in_flight_.insert(due);
        }
        // The mark keeps the queue alive: it may end after the runtime is gone.
        return std::shared_ptr<void>(nullptr, [self = shared_from_this(), mark](void*) {
            {
                std::lock_guard lock(self->mutex_);
                self->in_flight_.erase(mark);
            }
            self->idle_.notify_all();
        });
    }
    // Must be created with std::make_shared (begin_work needs it).
    // Waits until no work is in flight, at most `limit`; false on time-out.
    bool wait_until_idle(std::chrono::milliseconds limit) {
        std::unique_lock lock(mutex_);
        return idle_.wait_for(lock, limit, [this] { return in_flight_.empty(); });
    }
    // Waits until no work due at or before `now` is in flight, at most `limit`.
    bool wait_for_due_work(double now, std::chrono::milliseconds limit) {
        std::unique_lock lock(mutex_);
        return idle_.wait_for(lock, limit, [&] { return in_flight_.empty() || *in_flight_.begin() > now + 1e-9; });
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable idle_;
    std::multiset<double> in_flight_;
    std::vector<std::function<void()>> pending_;
};

// The running engine's queue; services keep the shared pointer so it outlives them.
std::shared_ptr<MainThreadQueue> main_thread_queue();
void post_to_main_thread(std::function<void()> work);

}  // namespace engine
