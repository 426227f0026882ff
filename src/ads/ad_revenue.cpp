/*
 * Turns one paid AppLovin impression into two reports and formats the AdMob paid line.
 * Ads_Manager::OnAdRevenuePaidEvent() receives the impression and hands the same AdInfo to both
 * builders, which only copy fields and touch no shared state.
 */
#include "ads/ad_revenue.h"

#include "ads/ads_manager.h"

namespace ad_revenue {

std::vector<analytics::Parameter> impression_parameters(const applovin::AdInfo& info) {
    return {
        {"ad_platform", std::string("AppLovin")},
        {"ad_source", info.network_name},
        {"ad_unit_name", info.ad_unit_identifier},
        {"ad_format", info.ad_format},
        {"value", info.revenue},
        {"currency", std::string("USD")},
    };
}

// Labels the revenue as USD without converting it, as impression_parameters() does, so both
// reports carry the same amount.
attribution::AdRevenueRecord attribution_record(const applovin::AdInfo& info) {
    attribution::AdRevenueRecord record;
    record.monetization_network = info.network_name;
    record.mediation_network = attribution::MediationNetwork::ApplovinMax;
    record.revenue = info.revenue;
    record.currency = "USD";
    record.additional_parameters = {{"ad_unit", info.ad_unit_identifier}, {"ad_type", info.ad_format}};
    return record;
}

std::string paid_event_line(std::string_view text, const admob::AdValue& value) {
    return std::string(text) + " (currency: " + value.currency_code + ", value: " + std::to_string(value.value);
}

}  // namespace ad_revenue

void Ads_Manager::OnAdRevenuePaidEvent(const std::string& /*adUnitId*/, const applovin::AdInfo& adInfo) {
    // Each service is tested on its own, so a missing one doesn't hold back the other's report.
    if (analytics::has_service()) {
        analytics::service().log_event(ad_revenue::kImpressionEvent, ad_revenue::impression_parameters(adInfo));
    }
    if (attribution::has_service()) attribution::service().log_ad_revenue(ad_revenue::attribution_record(adInfo));
}
