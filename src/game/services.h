// Starts the outside services the game talks to through platform/: remote configuration,
// analytics and the ad networks (sandboxes on the desktop).
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "platform/engine/dispatch.h"
#include "platform/engine/time.h"

namespace brickyard {

struct ServiceOptions {
    std::shared_ptr<engine::MainThreadQueue> queue;
    std::filesystem::path data_dir;
    std::string remote_source;   // "unreachable", an address or a file path
    std::uint64_t seed = 1;
    std::shared_ptr<engine::WallClock> clock;
    std::filesystem::path assets_dir;
    // The remote configuration fetch's one deadline.
    std::chrono::milliseconds fetch_deadline{10000};
    // Headless runs: the script clock (seconds, main thread) and the fetch's latency on it.
    std::function<double()> script_clock;
    double fetch_latency = 0;
};

// Installs the services; they stay installed while the returned handle lives.
std::shared_ptr<void> start_services(const ServiceOptions& options);

}  // namespace brickyard
