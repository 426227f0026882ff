/*
 * Keeps the process's one remote configuration service behind a mutex; service throws
 * std::logic_error while none is set.
 */
#include <mutex>
#include <stdexcept>

#include "platform/remote_config.h"

namespace remote_config {
namespace {

std::mutex& registry_mutex() {
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<RemoteConfigService>& current() {
    static std::shared_ptr<RemoteConfigService> service;
    return service;
}

}  // namespace

RemoteConfigService& service() {
    std::lock_guard lock(registry_mutex());
    if (!current()) throw std::logic_error("no remote configuration service is set");
    // The lock covers only the lookup: the reference does not keep the service alive once
    // set_service replaces it.
    return *current();
}

void set_service(std::shared_ptr<RemoteConfigService> service) {
    std::lock_guard lock(registry_mutex());
    current() = std::move(service);
}

bool has_service() {
    std::lock_guard lock(registry_mutex());
    return current() != nullptr;
}

}  // namespace remote_config
