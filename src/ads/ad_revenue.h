// How one AppLovin impression's revenue is reported (an analytics event and an attribution
// record), and the log line of an AdMob paid event.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/admob.h"
#include "platform/analytics.h"
#include "platform/applovin.h"
#include "platform/attribution.h"

namespace ad_revenue {

inline constexpr std::string_view kImpressionEvent = "ad_impression";

// The six parameters of "ad_impression", in their reporting order.
std::vector<analytics::Parameter> impression_parameters(const applovin::AdInfo& info);

attribution::AdRevenueRecord attribution_record(const applovin::AdInfo& info);

// "<text> (currency: <code>, value: <value>" (the line has no closing parenthesis).
std::string paid_event_line(std::string_view text, const admob::AdValue& value);

}  // namespace ad_revenue
