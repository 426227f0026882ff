// Routines: C++20 coroutines owned by a component, stepped by the engine once a frame.
//
//   engine::Routine Splash::wait_and_load() {
//       co_await engine::WaitForSeconds{3.0f};
//       engine::load_scene(scene);
//   }
//   ... start_routine(wait_and_load());
//
// A routine runs up to its first co_await inside start_routine. It is destroyed, wherever it
// is suspended, when its component is disabled or destroyed or its object is deactivated.
// Awaiters read time from the engine, never from the system clock.
#pragma once

#include <coroutine>
#include <exception>
#include <functional>
#include <utility>

namespace engine {

// Suspends until this many seconds of scaled time have passed (stands still at time scale 0).
struct WaitForSeconds {
    float seconds = 0;
};
// Suspends until this many seconds of unscaled time have passed.
struct WaitForSecondsRealtime {
    float seconds = 0;
};
// Suspends until the next frame's routine step.
struct NextFrame {};
// Suspends until the predicate holds, checked once a frame.
struct WaitUntil {
    std::function<bool()> predicate;
};

class Routine {
public:
    enum class WaitKind { None, Scaled, Unscaled, Frame, Until };

    struct promise_type {
        WaitKind wait = WaitKind::None;
        double wake_at = 0;          // scaled or unscaled time, by wait kind
        long wake_frame = 0;
        std::function<bool()> until;
        std::exception_ptr error;

        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }

        std::suspend_always await_transform(WaitForSeconds w);
        std::suspend_always await_transform(WaitForSecondsRealtime w);
        std::suspend_always await_transform(NextFrame);
        std::suspend_always await_transform(const WaitUntil& w);
    };

    Routine() = default;
    Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            destroy();
            handle_ = std::exchange(o.handle_, {});
        }
        return *this;
    }
    ~Routine() { destroy(); }

    bool done() const { return !handle_ || handle_.done(); }
    // True when the routine's wait is over and it should be resumed now.
    bool ready() const;
    // Resumes until the next suspension; rethrows nothing (errors are logged by the engine).
    void resume();
    std::exception_ptr take_error();
    // Identity of the coroutine, stable while the Routine object moves.
    void* address() const { return handle_ ? handle_.address() : nullptr; }

private:
    explicit Routine(std::coroutine_handle<promise_type> h) : handle_(h) {}
    void destroy() {
        if (handle_) handle_.destroy();
        handle_ = {};
    }
    std::coroutine_handle<promise_type> handle_;
};

}  // namespace engine
