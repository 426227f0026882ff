// The ad vocabulary every ad layer shares: the two networks, the six formats, their spellings
// (the behaviour profile's keys, the script commands' words, the simulator's event names) and
// which network serves which format. The broker's slots, the sandbox networks and the
// simulator's events all name a format with these values.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace platform {

enum class AdNetwork { Admob, Applovin };
inline constexpr std::size_t kAdNetworkCount = 2;

enum class AdFormat { Banner, Banner2, Mrec, Interstitial, Rewarded, AppOpen };
inline constexpr std::size_t kAdFormatCount = 6;

inline constexpr std::array<std::string_view, kAdNetworkCount> kAdNetworkNames{"admob", "applovin"};
inline constexpr std::array<std::string_view, kAdFormatCount> kAdFormatNames{"banner",       "banner2",  "mrec",
                                                                            "interstitial", "rewarded", "appopen"};

// "admob", "applovin"; "banner", "banner2", "mrec", "interstitial", "rewarded", "appopen".
constexpr std::string_view network_name(AdNetwork network) {
    return kAdNetworkNames[static_cast<std::size_t>(network)];
}
constexpr std::string_view format_name(AdFormat format) { return kAdFormatNames[static_cast<std::size_t>(format)]; }

constexpr std::optional<AdNetwork> parse_network(std::string_view text) {
    for (std::size_t i = 0; i < kAdNetworkCount; ++i)
        if (kAdNetworkNames[i] == text) return static_cast<AdNetwork>(i);
    return std::nullopt;
}

constexpr std::optional<AdFormat> parse_format(std::string_view text) {
    for (std::size_t i = 0; i < kAdFormatCount; ++i)
        if (kAdFormatNames[i] == text) return static_cast<AdFormat>(i);
    return std::nullopt;
}

// How an ad names its network and format to the player: "AdMob", "AppLovin"; "banner",
// "banner 2", "medium rectangle", "interstitial", "rewarded", "app-open".
constexpr std::string_view network_title(AdNetwork network) {
    return network == AdNetwork::Admob ? "AdMob" : "AppLovin";
}
constexpr std::string_view format_title(AdFormat format) {
    switch (format) {
    case AdFormat::Banner: return "banner";
    case AdFormat::Banner2: return "banner 2";
    case AdFormat::Mrec: return "medium rectangle";
    case AdFormat::Interstitial: return "interstitial";
    case AdFormat::Rewarded: return "rewarded";
    case AdFormat::AppOpen: return "app-open";
    }
    return "ad";
}

// Covers the app while it is on screen (and takes the focus), as opposed to a drawn view.
constexpr bool is_full_screen(AdFormat f) {
    return f == AdFormat::Interstitial || f == AdFormat::Rewarded || f == AdFormat::AppOpen;
}

// The formats a network serves: AdMob has one banner, the interstitial and app-open ads;
// AppLovin has all six.
constexpr bool serves(AdNetwork network, AdFormat f) {
    if (network == AdNetwork::Applovin) return true;
    return f == AdFormat::Banner || f == AdFormat::Interstitial || f == AdFormat::AppOpen;
}

// The full-screen formats, in the vocabulary's order (Interstitial, Rewarded, AppOpen).
inline constexpr std::size_t kFullScreenFormatCount = [] {
    std::size_t n = 0;
    for (std::size_t f = 0; f < kAdFormatCount; ++f) n += is_full_screen(static_cast<AdFormat>(f)) ? 1 : 0;
    return n;
}();
inline constexpr std::array<AdFormat, kFullScreenFormatCount> kFullScreenFormats = [] {
    std::array<AdFormat, kFullScreenFormatCount> formats{};
    std::size_t n = 0;
    for (std::size_t f = 0; f < kAdFormatCount; ++f)
        if (is_full_screen(static_cast<AdFormat>(f))) formats[n++] = static_cast<AdFormat>(f);
    return formats;
}();

}  // namespace platform
