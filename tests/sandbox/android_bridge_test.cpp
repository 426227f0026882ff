#include "sandbox/android/desktop_android_bridge.h"

#include <atomic>
#include <chrono>
#include <string>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using sandbox::DesktopAndroidBridge;

namespace {

// The option callbacks capture `this`, so the object must stay where it was built. The atomic
// member already rules out copying it.
struct Bridge {
    std::atomic<int> reports{0};
    int frame_subscriptions = 0;
    std::shared_ptr<DesktopAndroidBridge> bridge;

    Bridge() {
        DesktopAndroidBridge::Options o;
        o.watchdog.threshold = 150ms;
        o.watchdog.poll = 5ms;
        o.watchdog.report = [this](const std::string&) { ++reports; };
        // Longer than the 150 ms threshold, so the test stall is certain to count as one.
        o.test_stall = 400ms;
        // Counts subscriptions and drops the frame callback, so no frame signal comes through it.
        // The returned pointer is only a token for the subscription.
        o.subscribe_frames = [this](std::function<void()>) {
            ++frame_subscriptions;
            return std::make_shared<int>(0);
        };
        bridge = std::make_shared<DesktopAndroidBridge>(o);
    }
};

// Turns a JavaError into its text so that tests can compare it. Other exception types pass through
// and fail the test.
std::string failure_of(const std::function<void()>& call) {
    try {
        call();
    } catch (const android::JavaError& e) {
        return e.what();
    }
    return "no failure";
}

}  // namespace

TEST(DesktopAndroidBridge, ClassesTheDesktopLacksFailAsMissingClasses) {
    Bridge b;
    EXPECT_EQ(failure_of([&] { b.bridge->find_class("android.provider.Settings"); }),
              "ClassNotFoundException: android.provider.Settings");
    EXPECT_EQ(failure_of([&] { b.bridge->new_object("android.content.Intent", {std::string("android.settings.WIFI_SETTINGS")}); }),
              "ClassNotFoundException: android.content.Intent");
    // This class does exist, so the failures move on to the method: first an unknown name, then a
    // known one called too early.
    auto supervisor = b.bridge->find_class("ANRSupervisor");
    EXPECT_EQ(failure_of([&] { supervisor->call_static("stop", {}); }), "NoSuchMethodError: ANRSupervisor.stop with 0 arguments");
    EXPECT_EQ(failure_of([&] { supervisor->call_static("start", {}); }), "IllegalStateException: ANRSupervisor.start before create");
}

TEST(DesktopAndroidBridge, SupervisorWatchesOnceStartedAndItsTestStallIsReported) {
    Bridge b;
    auto supervisor = b.bridge->find_class("ANRSupervisor");
    supervisor->call_static("create", {});
    supervisor->call_static("start", {});
    supervisor->call_static("start", {});   // the test button starts it again: still one watcher
    ASSERT_NE(b.bridge->watchdog(), nullptr);
    EXPECT_TRUE(b.bridge->watchdog()->running());
    EXPECT_EQ(b.frame_subscriptions, 1);
    supervisor->call_static("generateANROnMainThreadTEST", {});
    // Read without waiting: the call returns only after its 400 ms stall, by which time the
    // watchdog has reported.
    EXPECT_EQ(b.reports.load(), 1);
    b.bridge->shut_down();
    // Shutting down stops the watchdog but keeps the object, so it can still be asked.
    EXPECT_FALSE(b.bridge->watchdog()->running());
}
