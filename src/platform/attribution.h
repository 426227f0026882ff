// The attribution service: ad-revenue records.
#pragma once

#include "platform/installed_service.h"

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace attribution {

// The mediation platform that served an impression, by the service's own codes.
enum class MediationNetwork : int { Custom = 0, GoogleAdMob = 1, ApplovinMax = 2 };

constexpr std::string_view mediation_network_name(MediationNetwork network) {
    switch (network) {
    case MediationNetwork::Custom: return "custom";
    case MediationNetwork::GoogleAdMob: return "google_admob";
    case MediationNetwork::ApplovinMax: return "applovin_max";
    }
    return "unknown";
}

struct AdRevenueRecord {
    std::string monetization_network;
    MediationNetwork mediation_network = MediationNetwork::Custom;
    double revenue = 0;
    std::string currency;
    // Text → text, in the order given.
    std::vector<std::pair<std::string, std::string>> additional_parameters;
};

class AttributionService {
public:
    static constexpr const char* kContractName = "attribution";
    virtual ~AttributionService() = default;
    // Called on the main thread; failures are the service's own and are not reported back.
    virtual void log_ad_revenue(const AdRevenueRecord& record) = 0;
};

inline AttributionService& service() { return platform::InstalledService<AttributionService>::get(); }
inline bool has_service() { return platform::InstalledService<AttributionService>::has(); }
inline void set_service(std::shared_ptr<AttributionService> service) { platform::InstalledService<AttributionService>::set(std::move(service)); }

}  // namespace attribution
