// The application backend of a desktop run: real network interfaces, memory size and browser.
#pragma once

#include <atomic>

#include "platform/engine/application.h"

namespace engine {

class DesktopApplication : public ApplicationBackend {
public:
    // Reachable via the local network when an interface other than loopback is up and running
    // with an address; the desktop has no carrier network.
    NetworkReachability internet_reachability() override;
    // Physical memory in MB.
    int system_memory_mb() override;
    // Recorded only: the window layer reads it to keep the screen awake or not.
    void set_sleep_timeout(int timeout) override { sleep_timeout_ = timeout; }
    int sleep_timeout() const { return sleep_timeout_; }
    // Asks the running engine to stop at the end of the frame.
    void quit() override;
    // Starts "xdg-open" with the address as its only argument (no shell) and reaps it on a
    // detached thread, so the main thread never waits for the browser.
    void open_address(const std::string& address) override;

private:
    std::atomic<int> sleep_timeout_ = kSleepSystemSetting;
};

}  // namespace engine
