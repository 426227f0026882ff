// The broker's arithmetic: load back-off, pacing clock differences, and the reward callback
// that pays out at most once.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <climits>

#include "ads/ads_manager.h"

namespace {

TEST(AdsBackOff, DoublesFromTwoSecondsAndCapsAtSixtyFour) {
    const std::pair<std::int32_t, float> cases[] = {
        {1, 2}, {2, 4}, {3, 8}, {4, 16}, {5, 32}, {6, 64}, {7, 64}, {1000, 64}, {INT32_MAX, 64}};
    for (auto [attempt, seconds] : cases) EXPECT_EQ(ads_retry::back_off_seconds(attempt), seconds) << attempt;
}

TEST(AdsBackOff, FailureCountSaturates) {
    EXPECT_EQ(ads_retry::next_attempt(0), 1);
    EXPECT_EQ(ads_retry::next_attempt(INT32_MAX - 1), INT32_MAX);
    EXPECT_EQ(ads_retry::next_attempt(INT32_MAX), INT32_MAX);
}

TEST(AdsClock, NeverStampIsInfinitelyLongAgo) {
    const engine::WallTime now = std::chrono::system_clock::now();
    EXPECT_TRUE(std::isinf(ads_time::seconds_between(ads_time::kNever, now)));
    EXPECT_GT(ads_time::seconds_between(ads_time::kNever, now), 0);
    EXPECT_DOUBLE_EQ(ads_time::seconds_between(now - std::chrono::seconds(11), now), 11.0);
    EXPECT_DOUBLE_EQ(ads_time::seconds_between(now + std::chrono::seconds(3), now), -3.0);
    // A stamp near the far end of the clock's range does not overflow the difference.
    const engine::WallTime far_past = engine::WallTime::min() + std::chrono::hours(1);
    EXPECT_GT(ads_time::seconds_between(far_past, engine::WallTime::max()), 1e9);
    EXPECT_LT(ads_time::seconds_between(engine::WallTime::max(), far_past), -1e9);
}

TEST(RewardUserDelegate, CopiesShareOneGrant) {
    int grants = 0;
    Ads_Manager::RewardUserDelegate reward([&] { ++grants; });
    const Ads_Manager::RewardUserDelegate stored = reward;   // as NotifyReward keeps it
    EXPECT_TRUE(static_cast<bool>(stored));
    stored();          // the reward event
    reward();          // an interstitial dismissal reaching the same callback
    stored();
    EXPECT_EQ(grants, 1);
    EXPECT_TRUE(stored.spent());
    EXPECT_FALSE(static_cast<bool>(reward));

    Ads_Manager::RewardUserDelegate next([&] { ++grants; });
    next();
    EXPECT_EQ(grants, 2);
}

TEST(RewardUserDelegate, EmptyDelegateDoesNothing) {
    Ads_Manager::RewardUserDelegate none;
    EXPECT_FALSE(static_cast<bool>(none));
    EXPECT_FALSE(none.spent());
    none();
}

}  // namespace
