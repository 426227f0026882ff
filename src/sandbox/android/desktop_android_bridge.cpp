/*
 * Offers one Java class, ANRSupervisor, and throws JavaError for any other name. A call goes from
 * the class object to supervisor_call, where create builds the watchdog and start, which needs
 * create first, feeds it heartbeats from the frame subscription and runs it. The test method
 * stalls the main thread by sleeping, or on a script clock by raising script_stall_.
 */
#include "sandbox/android/desktop_android_bridge.h"

#include <thread>
#include <utility>

#include "platform/engine/log.h"

namespace sandbox {

namespace {
constexpr std::string_view kSupervisorClass = "ANRSupervisor";
}

class AnrSupervisorClass : public android::JavaClass {
public:
    // Holds the bridge weakly, so a class object kept by a caller doesn't extend the bridge's
    // life; calls made afterwards throw.
    explicit AnrSupervisorClass(std::weak_ptr<DesktopAndroidBridge> bridge) : bridge_(std::move(bridge)) {}

    std::string name() const override { return std::string(kSupervisorClass); }
    android::Value call_static(std::string_view method, const std::vector<android::Value>& arguments) override {
        auto bridge = bridge_.lock();
        if (!bridge) throw android::JavaError("ANRSupervisor: the Android bridge has shut down");
        return bridge->supervisor_call(method, arguments);
    }
    android::Value get_static(std::string_view field) override {
        throw android::JavaError("NoSuchFieldError: ANRSupervisor." + std::string(field));
    }

private:
    std::weak_ptr<DesktopAndroidBridge> bridge_;
};

DesktopAndroidBridge::DesktopAndroidBridge(Options options) : options_(std::move(options)) {
    if (!options_.watchdog.report) options_.watchdog.report = [](const std::string& line) { engine::log_error(line); };
    // The lambda keeps its own copy of the original clock, since calling the option it replaces
    // would recurse. With the script at 10 s and script_stall_ at 6, the watchdog reads 16.
    if (auto script_clock = options_.watchdog.script_clock)
        options_.watchdog.script_clock = [this, script_clock] { return script_clock() + script_stall_; };
}

DesktopAndroidBridge::~DesktopAndroidBridge() { shut_down(); }

void DesktopAndroidBridge::shut_down() {
    // The watchdog is stopped but not destroyed, so a later start can subscribe and run it again,
    // and a repeated shut_down changes nothing.
    if (watchdog_) watchdog_->stop();
    frame_subscription_.reset();
}

std::shared_ptr<android::JavaClass> DesktopAndroidBridge::find_class(std::string_view name) {
    // weak_from_this needs the bridge to be owned by a shared_ptr; otherwise the pointer is empty
    // and each static call throws.
    if (name == kSupervisorClass) return std::make_shared<AnrSupervisorClass>(weak_from_this());
    throw android::JavaError("ClassNotFoundException: " + std::string(name));
}

std::shared_ptr<android::JavaObject> DesktopAndroidBridge::new_object(std::string_view class_name,
                                                                       const std::vector<android::Value>&) {
    throw android::JavaError("ClassNotFoundException: " + std::string(class_name));
}

android::Value DesktopAndroidBridge::supervisor_call(std::string_view method, const std::vector<android::Value>& arguments) {
    const bool known = method == "create" || method == "start" || method == "generateANROnMainThreadTEST";
    if (!known || !arguments.empty())
        throw android::JavaError("NoSuchMethodError: ANRSupervisor." + std::string(method) + " with " +
                                 std::to_string(arguments.size()) + " arguments");
    if (method == "create") {
        // A second create keeps the existing watchdog, because the frame subscription holds a raw
        // pointer to it.
        if (!watchdog_) watchdog_ = std::make_unique<AnrWatchdog>(options_.watchdog);
        return {};
    }
    if (method == "start") {
        if (!watchdog_) throw android::JavaError("IllegalStateException: ANRSupervisor.start before create");
        if (watchdog_->running()) return {};
        if (options_.subscribe_frames && !frame_subscription_)
            frame_subscription_ = options_.subscribe_frames([w = watchdog_.get()] { w->heartbeat(); });
        watchdog_->start();
        engine::log_info("ANRSupervisor: watching the main thread");
        return {};
    }
    engine::log_warning("ANRSupervisor: blocking the main thread to test the watchdog");
    if (options_.watchdog.script_clock) {
        script_stall_ += std::chrono::duration<double>(options_.test_stall).count();
        // Checks at once, so the stall is reported inside this call; the next heartbeat sees an
        // unchanged beat count and doesn't report it again.
        if (watchdog_) watchdog_->check();
    } else {
        // The report comes from the watchdog's own thread during this sleep, so it needs a started
        // watchdog and a test_stall longer than the threshold.
        std::this_thread::sleep_for(options_.test_stall);
    }
    return {};
}

}  // namespace sandbox
