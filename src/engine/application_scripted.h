// The application backend of games on the script clock (headless runs, tests, the window): the
// script (or the window, recording what it sets) sets reachability and memory, and what the game
// asked for (addresses opened, quits) is recorded for its expectations.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/engine/application.h"

namespace engine {

// Called on the main thread.
class ScriptedApplication : public ApplicationBackend {
public:
    void set_reachability(NetworkReachability reachability) { reachability_ = reachability; }
    void set_memory_mb(int mb) { memory_mb_ = mb; }

    NetworkReachability internet_reachability() override { return reachability_; }
    int system_memory_mb() override { return memory_mb_; }
    void set_sleep_timeout(int timeout) override { sleep_timeout_ = timeout; }
    // Records the request and asks the running engine (when there is one) to stop.
    void quit() override;
    // Records the address (and hands it to the browser backend, when there is one).
    void open_address(const std::string& address) override;
    // The window's game opens addresses in the desktop's browser as well.
    void open_addresses_with(std::shared_ptr<ApplicationBackend> browser) { browser_ = std::move(browser); }

    int sleep_timeout() const { return sleep_timeout_; }
    int quit_requests() const { return quit_requests_; }
    const std::vector<std::string>& opened_addresses() const { return opened_; }

private:
    NetworkReachability reachability_ = NetworkReachability::ReachableViaLocalAreaNetwork;
    int memory_mb_ = 4096;
    int sleep_timeout_ = kSleepSystemSetting;
    int quit_requests_ = 0;
    std::vector<std::string> opened_;
    std::shared_ptr<ApplicationBackend> browser_;
};

}  // namespace engine
