// The Android bridge of the desktop build. Only the app's own Android-side class
// "ANRSupervisor" exists here, backed by a real watchdog thread; every other class (the
// engine's player class, "android.content.Intent", ...) is missing and fails with JavaError,
// as a call into absent Android code does.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/android.h"
#include "sandbox/android/anr_watchdog.h"

namespace sandbox {

class DesktopAndroidBridge : public android::Bridge, public std::enable_shared_from_this<DesktopAndroidBridge> {
public:
    struct Options {
        AnrWatchdog::Options watchdog;
        // How long "generateANROnMainThreadTEST" blocks the calling thread: longer than the
        // watchdog's threshold, so that a report proves the watchdog works. On the script
        // clock the block is that much script time passing without a frame.
        AnrWatchdog::Clock::duration test_stall = std::chrono::seconds(6);
        // Subscribes the watchdog's heartbeat to the end of every frame; returns the
        // subscription handle. Called on the main thread by "start".
        std::function<std::shared_ptr<void>(std::function<void()>)> subscribe_frames;
    };

    explicit DesktopAndroidBridge(Options options);
    ~DesktopAndroidBridge() override;

    std::shared_ptr<android::JavaClass> find_class(std::string_view name) override;
    std::shared_ptr<android::JavaObject> new_object(std::string_view class_name,
                                                    const std::vector<android::Value>& arguments) override;

    // The supervisor's watchdog once "create" ran, else nullptr.
    AnrWatchdog* watchdog() { return watchdog_.get(); }
    // Stops the watchdog and ends the frame subscription (before the engine goes away).
    void shut_down();

private:
    friend class AnrSupervisorClass;
    android::Value supervisor_call(std::string_view method, const std::vector<android::Value>& arguments);

    Options options_;
    double script_stall_ = 0;   // script time the test stall added to the watchdog's clock
    std::unique_ptr<AnrWatchdog> watchdog_;
    std::shared_ptr<void> frame_subscription_;
};

}  // namespace sandbox
