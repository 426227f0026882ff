// Delivery of sandbox network callbacks: each one becomes due at a time of the network's clock
// and is then posted to the main-thread queue, so it never runs inside the call that caused it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/engine/dispatch.h"

namespace sandbox {

class AdScheduler {
public:
    // `now` reads the clock the delays are measured on (seconds).
    AdScheduler(std::shared_ptr<engine::MainThreadQueue> queue, std::function<double()> now);
    ~AdScheduler();
    AdScheduler(const AdScheduler&) = delete;
    AdScheduler& operator=(const AdScheduler&) = delete;

    double now() const { return now_(); }
    // Posts `work` once `delay` seconds have passed (at the next pump for 0). Main thread.
    void after(double delay, std::function<void()> work);
    // Posts `work` at the `frames`-th pump after the last one that ran (at least 1). Main thread.
    void after_frames(long frames, std::function<void()> work);
    // Posts `work` to the queue at once: it runs at the next drain. Main thread.
    void post(std::function<void()> work);
    // Posts everything due, earliest first (ties in scheduling order). Called at frame start.
    void pump();
    std::size_t pending() const { return due_.size() + frame_due_.size(); }
    // Seconds until the earliest pending item, or a negative number when none is pending.
    double next_due_in() const;

private:
    struct Item {
        double due;
        std::uint64_t order;
        std::function<void()> work;
    };
    std::shared_ptr<engine::MainThreadQueue> queue_;
    std::function<double()> now_;
    struct FrameItem {
        long pump;
        std::function<void()> work;
    };
    std::vector<Item> due_;   // a min-heap on (due, order)
    std::vector<FrameItem> frame_due_;   // in scheduling order
    std::uint64_t next_order_ = 0;
    long pumps_ = 0;
    // Work already posted checks this, so it does nothing once the scheduler is gone.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace sandbox
