// The analytics service: dependency check, collection switch, events with named parameters.
#pragma once

#include "platform/installed_service.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace analytics {

enum class DependencyStatus {
    Available = 0,
    UnavailableDisabled,
    UnavailableInvalid,
    UnavailableMissing,
    UnavailablePermission,
    UnavailableUpdating,
    UnavailableUpdaterequired,
    UnavailableOther,
};
std::string_view status_name(DependencyStatus status);

struct Parameter {
    std::string name;
    std::variant<std::string, double, std::int64_t> value;
};

class AnalyticsService {
public:
    static constexpr const char* kContractName = "analytics";
    virtual ~AnalyticsService() = default;
    // Checks (and where possible fixes) what the service needs; `done` runs on the main thread.
    virtual void check_and_fix_dependencies(std::function<void(DependencyStatus)> done) = 0;
    // Collection is off until switched on; events logged before are held and written then.
    virtual void set_collection_enabled(bool enabled) = 0;
    virtual void log_event(std::string_view name, std::vector<Parameter> parameters = {}) = 0;
};

inline AnalyticsService& service() { return platform::InstalledService<AnalyticsService>::get(); }
inline bool has_service() { return platform::InstalledService<AnalyticsService>::has(); }
inline void set_service(std::shared_ptr<AnalyticsService> service) { platform::InstalledService<AnalyticsService>::set(std::move(service)); }

}  // namespace analytics
