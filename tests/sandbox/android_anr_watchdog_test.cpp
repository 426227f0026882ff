/*
 * Runs the watchdog against real stalls and against a simulated script clock, and counts the
 * reports it makes. Tests feed it with heartbeat(), then withhold heartbeats for longer than the
 * threshold. The wall-clock tests rely on sleeps that are well above or well below that threshold.
 */
#include "sandbox/android/anr_watchdog.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using sandbox::AnrWatchdog;

namespace {

// Collects report lines under a mutex, because the watchdog calls back from its own thread while
// the test reads the count.
struct Reports {
    std::mutex mutex;
    std::vector<std::string> lines;
    std::size_t count() {
        std::lock_guard lock(mutex);
        return lines.size();
    }
};

// The callback keeps a reference to `reports`, so that object must outlive the watchdog; the tests
// declare it first. With a poll of 5 ms, a stall is noticed soon after its 200 ms are over.
AnrWatchdog::Options fast_options(Reports& reports) {
    AnrWatchdog::Options o;
    o.threshold = 200ms;
    o.poll = 5ms;
    o.report = [&reports](const std::string& line) {
        std::lock_guard lock(reports.mutex);
        reports.lines.push_back(line);
    };
    return o;
}

// Beats about every 2 ms, far more often than the 200 ms threshold requires.
void beat_for(AnrWatchdog& watchdog, std::chrono::milliseconds span) {
    const auto end = std::chrono::steady_clock::now() + span;
    while (std::chrono::steady_clock::now() < end) {
        watchdog.heartbeat();
        std::this_thread::sleep_for(2ms);
    }
}

}  // namespace

TEST(AnrWatchdog, ReportsEachStallOnceAndStaysQuietWhileFramesFinish) {
    Reports reports;
    AnrWatchdog watchdog(fast_options(reports));
    watchdog.start();
    beat_for(watchdog, 300ms);
    EXPECT_EQ(reports.count(), 0u);

    // 450 ms is more than twice the threshold, so a watchdog that started over after reporting
    // would show a second line here.
    std::this_thread::sleep_for(450ms);   // one long stall: a single report, not one per poll
    EXPECT_EQ(reports.count(), 1u);

    // Fresh heartbeats end the first stall, so the next 300 ms of silence count as a new one.
    beat_for(watchdog, 100ms);
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(reports.count(), 2u);
    watchdog.stop();
    EXPECT_FALSE(watchdog.running());
    std::lock_guard lock(reports.mutex);
    // A stall of about 200 ms reads as 0 s because seconds are cut to whole numbers. rfind with
    // position 0 tests for a prefix.
    EXPECT_EQ(reports.lines[0].rfind("ANRSupervisor: the main thread has not finished a frame for 0 s", 0), 0u);
}

TEST(AnrWatchdog, NothingIsWatchedBeforeStartOrAfterStop) {
    Reports reports;
    AnrWatchdog watchdog(fast_options(reports));
    std::this_thread::sleep_for(300ms);
    watchdog.start();
    watchdog.start();   // a second start keeps the one thread
    watchdog.stop();
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(reports.count(), 0u);
}

TEST(AnrWatchdog, ReportTextNamesWholeSeconds) {
    // Rounded down, not to nearest: 5.7 s reads as 5 s.
    EXPECT_EQ(sandbox::anr_report_text(5700ms), "ANRSupervisor: the main thread has not finished a frame for 5 s");
}

TEST(AnrWatchdog, OnTheScriptClockOnlyScriptTimeWithoutAFrameIsAStall) {
    Reports reports;
    double script_now = 0;
    AnrWatchdog::Options options = fast_options(reports);
    options.threshold = 5s;
    options.script_clock = [&] { return script_now; };
    AnrWatchdog watchdog(options);
    watchdog.start();
    // Frames of 1/60 s while the wall clock waits far longer between them (a run waiting for
    // service work): no report.
    for (int frame = 0; frame < 10; ++frame) {
        std::this_thread::sleep_for(30ms);
        script_now += 1.0 / 60;
        watchdog.heartbeat();
    }
    EXPECT_EQ(reports.count(), 0u);
    // Six seconds of script time without a frame: one report, at the next check, and only one.
    script_now += 6;
    // check() runs the test at once instead of waiting for the next poll. Six seconds exceed the 5
    // s threshold, and the second call must not repeat the report.
    watchdog.check();
    watchdog.check();
    ASSERT_EQ(reports.count(), 1u);
    EXPECT_EQ(reports.lines[0], "ANRSupervisor: the main thread has not finished a frame for 6 s");
    watchdog.heartbeat();
    EXPECT_EQ(reports.count(), 1u);
}
