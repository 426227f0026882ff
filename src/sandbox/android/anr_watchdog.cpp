/*
 * Notices when the main thread stops calling heartbeat, in one of two modes chosen by
 * options_.script_clock. Without that clock, start launches a thread that compares the last beat's
 * time with the threshold at each poll; with it, heartbeat measures the gap itself through check.
 * Both modes remember the beat count of the last report, so a stall is reported once.
 */
#include "sandbox/android/anr_watchdog.h"

#include <utility>

#include "platform/game_local.h"

namespace sandbox {

AnrWatchdog::AnrWatchdog(Options options) : options_(std::move(options)) {}

AnrWatchdog::~AnrWatchdog() { stop(); }

void AnrWatchdog::start() {
    if (options_.script_clock) {
        if (running_) return;
        last_script_beat_ = options_.script_clock();
        running_ = true;
        return;
    }
    std::lock_guard lock(mutex_);
    if (thread_.joinable()) return;
    stop_requested_ = false;
    // Beats before the thread exists; otherwise the first poll would measure from zero, or from a
    // beat before the last stop, and could report a false stall.
    heartbeat();
    running_ = true;
    // Its report goes to the log of the game that started it.
    thread_ = std::thread([this, &game = platform::current_game_locals()] {
        platform::GameScope scope(game);
        watch();
    });
}

void AnrWatchdog::stop() {
    if (options_.script_clock) {
        running_ = false;
        return;
    }
    std::thread finished;
    {
        std::lock_guard lock(mutex_);
        if (!thread_.joinable()) return;
        stop_requested_ = true;
        // Moved out under the lock but joined after it: watch needs mutex_ to leave its wait, so
        // joining while holding it would deadlock.
        finished = std::move(thread_);
    }
    wake_.notify_all();
    finished.join();
    running_ = false;
}

void AnrWatchdog::heartbeat() {
    if (options_.script_clock) {
        // Must run before the beat time moves, or the gap just ended would be lost.
        check();
        last_script_beat_ = options_.script_clock();
        beats_.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    last_beat_.store(Clock::now().time_since_epoch().count(), std::memory_order_relaxed);
    // The release pairs with the acquire in watch, so a thread that sees the new count also sees a
    // time at least as recent.
    beats_.fetch_add(1, std::memory_order_release);
}

void AnrWatchdog::watch() {
    // One report per stall: the beat count at the last report must move before the next.
    std::uint64_t reported_at_beat = UINT64_MAX;
    std::unique_lock lock(mutex_);
    while (!wake_.wait_for(lock, options_.poll, [this] { return stop_requested_; })) {
        const std::uint64_t beats = beats_.load(std::memory_order_acquire);
        const Clock::time_point last{Clock::duration(last_beat_.load(std::memory_order_relaxed))};
        const Clock::duration stalled = Clock::now() - last;
        // With a 5 s threshold, a 12 s stall is reported near 5 s; later polls find the same count
        // and skip until a new beat arrives.
        if (stalled < options_.threshold || beats == reported_at_beat) continue;
        reported_at_beat = beats;
        reports_.fetch_add(1);
        if (options_.report) options_.report(anr_report_text(stalled));
    }
}

void AnrWatchdog::check() {
    if (!options_.script_clock || !running_) return;
    const double stalled = options_.script_clock() - last_script_beat_;
    const std::uint64_t beats = beats_.load(std::memory_order_relaxed);
    if (stalled < std::chrono::duration<double>(options_.threshold).count() || beats == reported_at_script_beat_) return;
    reported_at_script_beat_ = beats;
    reports_.fetch_add(1);
    if (options_.report)
        options_.report(anr_report_text(std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(stalled))));
}

std::string anr_report_text(AnrWatchdog::Clock::duration stalled) {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(stalled).count();
    return "ANRSupervisor: the main thread has not finished a frame for " + std::to_string(seconds) + " s";
}

}  // namespace sandbox
