// The application backend of headless runs and tests: the script sets reachability and memory,
// and what the game asked for (addresses opened, quits) is recorded for its expectations.
#pragma once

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
    void open_address(const std::string& address) override { opened_.push_back(address); }

    int sleep_timeout() const { return sleep_timeout_; }
    int quit_requests() const { return quit_requests_; }
    const std::vector<std::string>& opened_addresses() const { return opened_; }

private:
    NetworkReachability reachability_ = NetworkReachability::ReachableViaLocalAreaNetwork;
    int memory_mb_ = 4096;
    int sleep_timeout_ = kSleepSystemSetting;
    int quit_requests_ = 0;
    std::vector<std::string> opened_;
};

}  // namespace engine
