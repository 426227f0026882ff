// The ad broker's enumerations, its AdMob ad unit record, and the wall-clock arithmetic its
// pacing and expiry rules use.
#pragma once

#include <chrono>
#include <cstdint>
#include <limits>
#include <string>

#include "platform/applovin.h"
#include "platform/engine/time.h"

enum class AdLoadingStatus : std::int32_t { NotLoaded = 0, Loading = 1, Loaded = 2, NoInventory = 3 };
enum class AdType : std::int32_t { NoAds = 0, Ads = 1 };
enum class BannerSize : std::int32_t { Small = 0, Smart = 1, LeaderBoard = 2, Adaptive = 3 };
enum class BannerPos : std::int32_t { Top = 0, TopLeft = 1, TopRight = 2, Bottom = 3, BottomLeft = 4, BottomRight = 5 };

// Setting texts for the registry (its generic enum and catch-all overloads tie for these).
inline std::string describe_setting(BannerPos v) { return std::to_string(static_cast<int>(v)); }
inline std::string describe_setting(BannerSize v) { return std::to_string(static_cast<int>(v)); }
namespace applovin {
inline std::string describe_setting(AdViewPosition v) { return std::to_string(static_cast<int>(v)); }
}  // namespace applovin

// AdMob ids of this installation; filled from the installation settings of the same names.
struct AdmobId {
    std::string ADMOB_APP_ID;
    std::string ADMOB_BANNER_AD_ID;
    std::string ADMOB_INTERTITIAL_AD_ID;
    std::string ADMOB_AppOpen_AD_ID;
    std::string ADMOB_AppOpen_AD_ID2;
    std::string ADMOB_AppOpen_AD_ID3;
};

namespace ads_time {

// The stamp a pacing rule starts from: long enough ago that the first query passes.
inline constexpr engine::WallTime kNever = engine::WallTime::min();

// Seconds from `then` to `now`, without overflow: kNever (or any stamp too far back for the
// clock's range) reads as +infinity, a stamp in the future as a negative value.
inline double seconds_between(engine::WallTime then, engine::WallTime now) {
    if (then == kNever) return std::numeric_limits<double>::infinity();
    using Rep = engine::WallTime::rep;
    const Rep a = then.time_since_epoch().count();
    const Rep b = now.time_since_epoch().count();
    Rep difference = 0;
    if (__builtin_sub_overflow(b, a, &difference)) {
        return b > a ? std::numeric_limits<double>::infinity() : -std::numeric_limits<double>::infinity();
    }
    return std::chrono::duration<double>(engine::WallTime::duration(difference)).count();
}

}  // namespace ads_time

namespace ads_retry {

// Seconds before the next AppLovin load after `attempt` consecutive failures: 2^min(6, attempt).
float back_off_seconds(std::int32_t attempt);
// The failure count after one more failure; saturates instead of overflowing.
std::int32_t next_attempt(std::int32_t attempt);

}  // namespace ads_retry
