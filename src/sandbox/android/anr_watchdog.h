// A watchdog thread that reports a main thread which has not finished a frame for too long.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace sandbox {

class AnrWatchdog {
public:
    using Clock = std::chrono::steady_clock;

    struct Options {
        Clock::duration threshold = std::chrono::seconds(5);
        Clock::duration poll = std::chrono::milliseconds(100);
        // Called on the watchdog thread, once per stall; must be thread-safe.
        std::function<void(const std::string&)> report;
        // Headless runs: the script clock in seconds, read on the main thread. The watchdog
        // then runs no thread: each heartbeat (and check()) measures the time since the last
        // beat on this clock, so a run waiting in wall time for service work is no stall.
        std::function<double()> script_clock;
    };

    explicit AnrWatchdog(Options options);
    ~AnrWatchdog();
    AnrWatchdog(const AnrWatchdog&) = delete;
    AnrWatchdog& operator=(const AnrWatchdog&) = delete;

    // Starts the watching thread; a second start while running changes nothing. Thread-safe.
    void start();
    // Stops and joins the thread. Thread-safe; not from the report callback.
    void stop();
    bool running() const { return running_.load(); }

    // The main thread finished a frame. Thread-safe and lock-free (on the script clock: main
    // thread only, and it first checks for a stall).
    void heartbeat();
    // On the script clock: reports a stall since the last beat, once. Main thread.
    void check();

    std::uint64_t reports() const { return reports_.load(); }
    const Options& options() const { return options_; }

private:
    void watch();

    Options options_;
    std::atomic<Clock::rep> last_beat_{0};
    std::atomic<std::uint64_t> beats_{0};
    std::atomic<std::uint64_t> reports_{0};
    std::atomic<bool> running_{false};
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_requested_ = false;
    std::thread thread_;
    double last_script_beat_ = 0;
    std::uint64_t reported_at_script_beat_ = UINT64_MAX;
};

// The report line for a stall of `stalled` (whole seconds, rounded down).
std::string anr_report_text(AnrWatchdog::Clock::duration stalled);

}  // namespace sandbox
