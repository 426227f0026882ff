// The words of a session's raw event stream (SessionEvent kind / name / detail), shared by the
// session that writes them and the measures that read them.
//
//   kind "ad"      name "<network> <format> <event>" ("applovin interstitial shown"), detail
//                  the filling network, or the cause of a display failure; value the revenue
//                  of an impression in US dollars
//   kind "focus"   name "lost" | "gained", detail "ad" (a full-screen ad took or gave it back)
//                  or "player" (the player left or came back; back to a full-screen ad that
//                  opened as it left, the ad has the focus and its close gives it back)
//   kind "reward"  name "hook" (the reward router's completion hook ran) | "grant" (a rewarded
//                  offer paid its reward), detail the offer
//   kind "screen"  name a scene ("MainMenu"), or "consent notice" with detail "up" | "gone"
//                  stamped with the frame, press or ad show in which the game made the change
//   kind "player"  name "press" | "accept offer" | "close early" | "tap ad" | "leave" |
//                  "return" | "fail level" | "complete level", detail the button or panel
#pragma once

#include <optional>
#include <string_view>

#include "platform/ad_format.h"

namespace brickyard::sim::events {

inline constexpr std::string_view kAd = "ad";
inline constexpr std::string_view kFocus = "focus";
inline constexpr std::string_view kReward = "reward";
inline constexpr std::string_view kScreen = "screen";
inline constexpr std::string_view kPlayer = "player";

inline constexpr std::string_view kLost = "lost";
inline constexpr std::string_view kGained = "gained";
inline constexpr std::string_view kByAd = "ad";
inline constexpr std::string_view kByPlayer = "player";

inline constexpr std::string_view kHook = "hook";
inline constexpr std::string_view kGrant = "grant";

inline constexpr std::string_view kConsentNotice = "consent notice";
inline constexpr std::string_view kUp = "up";
inline constexpr std::string_view kGone = "gone";

inline constexpr std::string_view kAcceptOffer = "accept offer";
inline constexpr std::string_view kLeave = "leave";
inline constexpr std::string_view kReturn = "return";

}  // namespace brickyard::sim::events

namespace brickyard::sim::events {

// The three words of an "ad" event's name, the network and format read in the shared ad
// vocabulary.
struct AdEventName {
    platform::AdNetwork network;
    platform::AdFormat format;
    std::string_view event;
};

// Nothing for a name that is not "<network> <format> <event>" of a known network and format.
inline std::optional<AdEventName> split_ad_name(std::string_view name) {
    const auto a = name.find(' ');
    if (a == std::string_view::npos) return std::nullopt;
    const auto b = name.find(' ', a + 1);
    if (b == std::string_view::npos) return std::nullopt;
    const auto network = platform::parse_network(name.substr(0, a));
    const auto format = platform::parse_format(name.substr(a + 1, b - a - 1));
    if (!network || !format) return std::nullopt;
    return AdEventName{*network, *format, name.substr(b + 1)};
}

}  // namespace brickyard::sim::events
