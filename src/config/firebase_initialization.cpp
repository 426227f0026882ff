#include "config/firebase_initialization.h"

#include <string>

#include "platform/analytics.h"

void firebaseInitialization::bind(engine::TypeBinder<firebaseInitialization>&) {}

namespace {

void report(analytics::DependencyStatus status) {
    if (status == analytics::DependencyStatus::Available && analytics::has_service()) {
        analytics::service().set_collection_enabled(true);
        engine::log_info("Firebase initialized successfully.");
    } else {
        engine::log_error("Firebase dependencies not resolved: " + std::string(analytics::status_name(status)));
    }
}

}  // namespace

void firebaseInitialization::start() {
    // Without a service there is nothing to check: the service is missing.
    if (!analytics::has_service()) {
        report(analytics::DependencyStatus::UnavailableMissing);
        return;
    }
    // The continuation does not touch this component, which may be gone by then.
    analytics::service().check_and_fix_dependencies(report);
}
