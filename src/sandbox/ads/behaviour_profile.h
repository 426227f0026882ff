// The behaviour profile of the sandbox ad networks: per network and format a fill rate, a load
// latency, a revenue range, the mediated networks that fill impressions, and the adapters the
// network reports at initialisation. Read from JSON under assets/ads/.
#pragma once

#include <array>
#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ad_format.h"

namespace sandbox {

// The networks and formats are the ad vocabulary every ad layer shares (platform/ad_format.h);
// its spellings are the profile's keys and the script commands' words.
using platform::AdFormat;
using platform::AdNetwork;
using platform::format_name;
using platform::is_full_screen;
using platform::kAdFormatCount;
using platform::kAdNetworkCount;
using platform::network_name;
using platform::parse_format;
using platform::parse_network;

struct ProfileError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct SecondsRange {
    double min = 0;
    double max = 0;
};

struct MediatedNetwork {
    std::string name;
    double weight = 1;
};

struct FormatBehaviour {
    double fill_rate = 1;                  // chance that a load fills, 0..1
    SecondsRange latency{1, 1};            // seconds from the request to its result
    SecondsRange revenue_usd{0, 0};        // revenue of one impression
    std::vector<MediatedNetwork> fillers;  // who fills an impression, by weight
    double view_time = 5;                  // full-screen: seconds until the ad may close itself
    double refresh = 0;                    // banners: seconds between reloads while shown, 0 none
};

struct AdapterBehaviour {
    std::string name;
    bool ready = true;
    std::string description;
};

struct NetworkBehaviour {
    double init_latency = 0.5;
    std::string currency = "USD";   // currency of paid values (AppLovin always reports USD)
    std::vector<AdapterBehaviour> adapters;   // in reporting order
    std::array<FormatBehaviour, kAdFormatCount> formats{};
    FormatBehaviour& format(AdFormat f) { return formats[static_cast<std::size_t>(f)]; }
    const FormatBehaviour& format(AdFormat f) const { return formats[static_cast<std::size_t>(f)]; }
};

struct BehaviourProfile {
    std::string name;
    // "usd_rates": what one unit of a currency is worth in US dollars, for reports that add
    // revenue of networks paying in different currencies. US dollars need no entry.
    std::map<std::string, double, std::less<>> usd_rates;
    // The rate of a currency (1 for "USD"), or nullopt when the profile gives none.
    std::optional<double> usd_rate(std::string_view currency) const;
    std::array<NetworkBehaviour, kAdNetworkCount> networks{};
    NetworkBehaviour& network(AdNetwork n) { return networks[static_cast<std::size_t>(n)]; }
    const NetworkBehaviour& network(AdNetwork n) const { return networks[static_cast<std::size_t>(n)]; }
};

// Throws ProfileError naming the JSON path of the first bad value; `source` names the input.
BehaviourProfile parse_profile(std::string_view json_text, std::string_view source = "profile");
BehaviourProfile load_profile(const std::filesystem::path& path);

}  // namespace sandbox
