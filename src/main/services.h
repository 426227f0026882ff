// Starts the outside services the game talks to through platform/: remote configuration,
// analytics and the ad networks (sandboxes on the desktop).
#pragma once

#include <cstdint>
#include <filesystem>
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
};

// Installs the services; they stay installed while the returned handle lives.
std::shared_ptr<void> start_services(const ServiceOptions& options);

}  // namespace brickyard
