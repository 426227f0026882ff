// The main thread's queue: work finished on other threads posts its continuation here, and the
// engine runs it at the start of the next frame, on the main thread.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace engine {

class MainThreadQueue {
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

private:
    mutable std::mutex mutex_;
    std::vector<std::function<void()>> pending_;
};

// The running engine's queue; services keep the shared pointer so it outlives them.
std::shared_ptr<MainThreadQueue> main_thread_queue();
void post_to_main_thread(std::function<void()> work);

}  // namespace engine
