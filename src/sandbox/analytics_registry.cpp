/*
 * Holds the process's one analytics service behind a mutex and names the dependency statuses.
 * set_service must come before service, which throws when nothing is set; has_service lets a
 * caller ask first.
 */
#include <mutex>
#include <stdexcept>
#include <string_view>

#include "platform/analytics.h"

namespace analytics {
namespace {

std::mutex& registry_mutex() {
    static std::mutex mutex;
    return mutex;
}

// A function-local static is built on first use, so the registry also works from another file's
// static initialiser. Callers hold registry_mutex() while they touch it.
std::shared_ptr<AnalyticsService>& current() {
    static std::shared_ptr<AnalyticsService> service;
    return service;
}

}  // namespace

std::string_view status_name(DependencyStatus status) {
    switch (status) {
        case DependencyStatus::Available: return "Available";
        case DependencyStatus::UnavailableDisabled: return "UnavailableDisabled";
        case DependencyStatus::UnavailableInvalid: return "UnavailableInvalid";
        case DependencyStatus::UnavailableMissing: return "UnavailableMissing";
        case DependencyStatus::UnavailablePermission: return "UnavailablePermission";
        case DependencyStatus::UnavailableUpdating: return "UnavailableUpdating";
        case DependencyStatus::UnavailableUpdaterequired: return "UnavailableUpdaterequired";
        case DependencyStatus::UnavailableOther: return "UnavailableOther";
    }
    return "UnavailableOther";
}

AnalyticsService& service() {
    std::lock_guard lock(registry_mutex());
    if (!current()) throw std::logic_error("no analytics service is set");
    // The lock ends on return and the reference owns nothing, so don't keep it across a
    // set_service that may destroy the object.
    return *current();
}

void set_service(std::shared_ptr<AnalyticsService> service) {
    std::lock_guard lock(registry_mutex());
    current() = std::move(service);
}

bool has_service() {
    std::lock_guard lock(registry_mutex());
    return current() != nullptr;
}

}  // namespace analytics
