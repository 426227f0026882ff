/*
 * Builds the sandbox remote configuration and analytics services from the options and installs
 * each behind its platform interface. The returned handle owns a Services object, whose destructor
 * empties both slots again.
 */
#include "game/services.h"

#include "sandbox/analytics_local.h"
#include "sandbox/remote_config_service.h"

namespace brickyard {

namespace {

struct Services {
    std::shared_ptr<sandbox::CloudRemoteConfig> remote;
    std::shared_ptr<sandbox::LocalAnalytics> analytics;

    // The slots are cleared whatever they hold, so an old handle must be gone before
    // `start_services` installs the next set.
    ~Services() {
        remote_config::set_service(nullptr);
        analytics::set_service(nullptr);
    }
};

}  // namespace

std::shared_ptr<void> start_services(const ServiceOptions& options) {
    auto services = std::make_shared<Services>();
    sandbox::RemoteConfigOptions remote;
    bool unreachable = options.remote_source == "unreachable";
    remote.source = unreachable ? std::string("unreachable") : options.remote_source;
    remote.cache_dir = options.data_dir;
    remote.deadline = options.fetch_deadline;
    remote.script_clock = options.script_clock;
    remote.latency = options.fetch_latency;
    services->remote = std::make_shared<sandbox::CloudRemoteConfig>(options.queue, remote);
    services->remote->set_unreachable(unreachable);
    remote_config::set_service(services->remote);

    services->analytics = std::make_shared<sandbox::LocalAnalytics>(options.queue, options.data_dir, options.clock);
    analytics::set_service(services->analytics);
    // Converting to `shared_ptr<void>` keeps the original deleter, so dropping the last copy still
    // runs `~Services`.
    return services;
}

}  // namespace brickyard
