#include "platform/engine/routine.h"

#include "engine/runtime.h"

namespace engine {

std::suspend_always Routine::promise_type::await_transform(WaitForSeconds w) {
    wait = WaitKind::Scaled;
    wake_at = Runtime::current().game_time() + w.seconds;
    return {};
}

std::suspend_always Routine::promise_type::await_transform(WaitForSecondsRealtime w) {
    wait = WaitKind::Unscaled;
    wake_at = Runtime::current().unscaled_time() + w.seconds;
    return {};
}

std::suspend_always Routine::promise_type::await_transform(NextFrame) {
    wait = WaitKind::Frame;
    wake_frame = Runtime::current().frame_count() + 1;
    return {};
}

std::suspend_always Routine::promise_type::await_transform(const WaitUntil& w) {
    wait = WaitKind::Until;
    until = w.predicate;
    return {};
}

bool Routine::ready() const {
    if (done()) return false;
    const promise_type& p = handle_.promise();
    const Runtime& rt = Runtime::current();
    switch (p.wait) {
        case WaitKind::None: return true;
        // A small tolerance keeps float frame steps from missing a wait by one frame.
        case WaitKind::Scaled: return rt.game_time() + 1e-9 >= p.wake_at;
        case WaitKind::Unscaled: return rt.unscaled_time() + 1e-9 >= p.wake_at;
        case WaitKind::Frame: return rt.frame_count() >= p.wake_frame;
        case WaitKind::Until: return !p.until || p.until();
    }
    return true;
}

void Routine::resume() {
    // The Routine object may move while its coroutine runs (the owner can start other
    // routines); only the handle, which is stable, is touched.
    auto handle = handle_;
    handle.promise().wait = WaitKind::None;
    handle.resume();
}

std::exception_ptr Routine::take_error() {
    if (!handle_) return nullptr;
    return std::exchange(handle_.promise().error, nullptr);
}

}  // namespace engine
