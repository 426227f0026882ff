/*
 * Holds callbacks back until a clock time or a number of pumps is reached, then hands them to the
 * main-thread queue instead of calling them. Timed work waits in a heap and frame-counted work in
 * a plain list; both move on only when pump() runs.
 */
#include "sandbox/ads/ad_scheduler.h"

#include <algorithm>
#include <utility>

namespace sandbox {

namespace {
struct Later {
    template <class I>
    bool operator()(const I& a, const I& b) const {
        // The heap functions keep the greatest element in front, so the reversed comparison puts
        // the earliest there. Two items due at 2.0 with orders 4 and 5 leave as 4, then 5.
        return a.due != b.due ? a.due > b.due : a.order > b.order;
    }
};
}  // namespace

AdScheduler::AdScheduler(std::shared_ptr<engine::MainThreadQueue> queue, std::function<double()> now)
    : queue_(std::move(queue)), now_(std::move(now)) {}

AdScheduler::~AdScheduler() { *alive_ = false; }

void AdScheduler::after(double delay, std::function<void()> work) {
    due_.push_back({now() + std::max(0.0, delay), next_order_++, std::move(work)});
    std::push_heap(due_.begin(), due_.end(), Later{});
}

void AdScheduler::after_frames(long frames, std::function<void()> work) {
    frame_due_.push_back({pumps_ + std::max(1L, frames), std::move(work)});
}

void AdScheduler::post(std::function<void()> work) {
    queue_->post([alive = std::weak_ptr<bool>(alive_), work = std::move(work)] {
        if (auto a = alive.lock(); a && *a) work();
    });
}

void AdScheduler::pump() {
    ++pumps_;
    // Frame-counted work is posted ahead of timed work, whatever the due times.
    if (!frame_due_.empty()) {
        std::vector<FrameItem> waiting;
        for (auto& item : frame_due_) {
            if (item.pump <= pumps_) post(std::move(item.work));
            else waiting.push_back(std::move(item));
        }
        frame_due_.swap(waiting);
    }
    const double t = now();
    while (!due_.empty() && due_.front().due <= t) {
        std::pop_heap(due_.begin(), due_.end(), Later{});
        Item item = std::move(due_.back());
        due_.pop_back();
        post(std::move(item.work));
    }
}

double AdScheduler::next_due_in() const {
    if (due_.empty()) return -1;
    return std::max(0.0, due_.front().due - now());
}

}  // namespace sandbox
