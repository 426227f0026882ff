// The attribution service: ad-revenue records.
#pragma once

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
    virtual ~AttributionService() = default;
    // Called on the main thread; failures are the service's own and are not reported back.
    virtual void log_ad_revenue(const AdRevenueRecord& record) = 0;
};

inline std::shared_ptr<AttributionService>& service_slot() {
    static std::shared_ptr<AttributionService> slot;
    return slot;
}
inline AttributionService& service() { return *service_slot(); }
inline bool has_service() { return service_slot() != nullptr; }
inline void set_service(std::shared_ptr<AttributionService> s) { service_slot() = std::move(s); }

}  // namespace attribution
