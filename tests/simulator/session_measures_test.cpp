// The measures and "never" counters of a session, computed from crafted event streams: each
// counter fires on the stream that shows its fault and stays 0 on the sound neighbour.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "simulator/never_counters.h"
#include "simulator/session_measures.h"

namespace {

using brickyard::sim::SessionEvent;

// The name is made of network, format and what happened, separated by spaces. The detail holds a
// network's name on an impression and the reason on a failed display; the value is the money of an
// impression.
SessionEvent ad(double t, const std::string& name, const std::string& detail = {}, double value = 0) {
    return {t, "ad", name, detail, value};
}
// The detail says who caused the change, "ad" or "player". The app-open cases below turn on that
// difference.
SessionEvent focus(double t, const std::string& name, const std::string& by) { return {t, "focus", name, by, 0}; }
SessionEvent reward(double t, const std::string& name) { return {t, "reward", name, "Canvas/Offer", 0}; }
SessionEvent consent(double t, const std::string& state) { return {t, "screen", "consent notice", state, 0}; }
SessionEvent offer(double t) { return {t, "player", "accept offer", "Canvas/MainMenuPanel/Offers/FreeCoins", 0}; }

// A rewarded video asked for, watched to its end and paid once.
std::vector<SessionEvent> watched_video() {
    // The video is on screen from 2 to 32.2 and is completed at 32, before the grant at 32.1.
    // Other tests append to this stream or shift its times, so a change here moves their expected
    // numbers too.
    return {offer(1),
            focus(2, "lost", "ad"),
            ad(2, "applovin rewarded shown"),
            ad(32, "applovin rewarded rewarded"),
            reward(32.1, "hook"),
            reward(32.1, "grant"),
            ad(32.2, "applovin rewarded closed"),
            focus(32.2, "gained", "ad")};
}

double measure(const std::vector<std::pair<std::string, double>>& m, const std::string& name) {
    for (auto& [k, v] : m)
        if (k == name) return v;
    // Fails the test without stopping it, so a misspelt name is reported by name and the checks
    // after it still run.
    ADD_FAILURE() << "no measure " << name;
    return -1;
}

struct NeverCase {
    const char* name;
    std::vector<SessionEvent> stream;
    // A pointer to the member that the row is about. The other counters of the same stream are not
    // looked at.
    int brickyard::sim::NeverCounts::*counter;
    int expected;
};

TEST(SimSessionNeverCounters, EachFiresOnItsFaultAndNotOnTheSoundStream) {
    using N = brickyard::sim::NeverCounts;
    std::vector<SessionEvent> twice = watched_video();
    // No new offer or video comes before this grant, so the one video is now paid twice.
    twice.push_back(reward(40, "grant"));
    // There is no "rewarded" event between shown and closed, so the grant at 4.2 has no watched
    // video behind it.
    std::vector<SessionEvent> closed_early = {offer(1), ad(2, "applovin rewarded shown"), ad(4, "applovin rewarded closed"),
                                              reward(4.2, "grant")};
    // The first video was watched and paid. A counter that carried its completion past the next
    // "shown" would take the grant at 51 for a sound one.
    std::vector<SessionEvent> next_video_unpaid = watched_video();
    next_video_unpaid.push_back(ad(50, "applovin rewarded shown"));
    next_video_unpaid.push_back(reward(51, "grant"));   // the new video was not watched yet

    // Faults stand beside close neighbours. Closing and showing at the same time, 2, is no
    // overlap, because the close comes first in the stream. An app-open at 7, the moment an
    // interstitial gives the focus back, counts, while one at 7.2 does not. At 20 the focus came
    // back through the player, so the app-open is allowed.
    const std::vector<NeverCase> cases = {
        {"sound video", watched_video(), &N::reward_granted_twice, 0},
        {"sound video", watched_video(), &N::reward_without_watch, 0},
        {"second grant for one video", twice, &N::reward_granted_twice, 1},
        {"grant after an early close", closed_early, &N::reward_without_watch, 1},
        {"grant for a new video before its end", next_video_unpaid, &N::reward_without_watch, 1},
        {"interstitial over an app-open",
         {ad(1, "applovin appopen shown"), ad(2, "admob interstitial shown"), ad(3, "admob interstitial closed"),
          ad(4, "applovin appopen closed")},
         &N::two_full_screen_ads, 1},
        {"one after the other",
         {ad(1, "applovin appopen shown"), ad(2, "applovin appopen closed"), ad(2, "admob interstitial shown")},
         &N::two_full_screen_ads, 0},
        {"app-open on the return an interstitial gave back",
         {ad(1, "applovin interstitial shown"), ad(7, "applovin interstitial closed"), focus(7, "gained", "ad"),
          ad(7, "admob appopen shown")},
         &N::app_open_after_ad, 1},
        {"app-open of the dismissal path, frames later",
         {ad(1, "applovin interstitial shown"), ad(7, "applovin interstitial closed"), focus(7, "gained", "ad"),
          ad(7.2, "applovin appopen shown")},
         &N::app_open_after_ad, 0},
        {"app-open on the player's own return",
         {focus(5, "lost", "player"), focus(20, "gained", "player"), ad(20, "admob appopen shown")},
         &N::app_open_after_ad, 0},
        {"app-open over the consent notice",
         {consent(0, "up"), ad(1, "applovin appopen shown"), ad(5, "applovin appopen closed"), consent(6, "gone")},
         &N::ad_over_consent, 1},
        {"app-open after the notice went",
         {consent(0, "up"), consent(6, "gone"), ad(7, "applovin appopen shown")},
         &N::ad_over_consent, 0},
    };
    for (const NeverCase& c : cases) {
        const N counts = brickyard::sim::count_nevers(c.stream);
        // Member access binds tighter than the pointer-to-member operator, so this reads the
        // member of counts that c.counter points to.
        EXPECT_EQ(counts.*c.counter, c.expected) << c.name;
    }
}

TEST(SimSessionMeasures, TimeInAdsForcedAndAskedBackToBackRevenueAndFailures) {
    // The failed display at 30 and the banner at 40 are here to be left out of the counts of
    // forced ads and of the time in ads.
    std::vector<SessionEvent> s = {
        ad(10, "applovin interstitial shown"),
        ad(10, "applovin interstitial impression", "AppLovin", 0.01),
        ad(16, "applovin interstitial closed"),
        ad(16.5, "applovin appopen shown"),                      // 0.5 s after: back to back, forced
        ad(16.5, "applovin appopen impression", "AppLovin", 0.004),
        ad(21.5, "applovin appopen closed"),
        ad(30, "admob interstitial display_failed", "already_showing"),
        ad(40, "admob banner impression", "AdMob Network", 0.0005),
    };
    for (const SessionEvent& e : watched_video()) {
        // Copied because the event is const in the loop; only the time changes, so the order of
        // the events stays.
        SessionEvent moved = e;
        moved.time += 60;   // asked for at 61, on screen 62 .. 92.2
        s.push_back(moved);
    }
    s.push_back(ad(92.5, "applovin appopen shown"));   // the after-ad path: back to back, forced
    s.push_back(ad(97.5, "applovin appopen closed"));

    // A session of 120 seconds, so rates per minute divide by 2.
    const auto m = brickyard::sim::session_measures(s, 120);
    // 0.01 + 0.004 + 0.0005, over both networks and the three formats that were paid.
    EXPECT_DOUBLE_EQ(measure(m, "revenue"), 0.0145);
    EXPECT_DOUBLE_EQ(measure(m, "revenue.applovin.interstitial"), 0.01);
    EXPECT_DOUBLE_EQ(measure(m, "revenue.admob.banner"), 0.0005);
    // The rewarded video had no impression event, yet its measure exists and is 0; a missing one
    // would fail in the lookup.
    EXPECT_DOUBLE_EQ(measure(m, "revenue.applovin.rewarded"), 0);
    // App-opens were shown twice, but only the first has an impression event, and that is what is
    // counted.
    EXPECT_EQ(measure(m, "impressions.appopen"), 1);
    EXPECT_EQ(measure(m, "ads.asked"), 1);
    // The ads shown at 10, 16.5 and 92.5. The rewarded video at 62 follows an accepted offer and
    // is the one asked for.
    EXPECT_EQ(measure(m, "ads.forced"), 3);
    EXPECT_DOUBLE_EQ(measure(m, "forced_ads_per_min"), 1.5);
    EXPECT_DOUBLE_EQ(measure(m, "first_forced_ad_seconds"), 10);
    // 16.5 comes 0.5 s after the close at 16, and 92.5 comes 0.3 s after the close at 92.2.
    EXPECT_EQ(measure(m, "back_to_back.forced"), 2);
    // The rewarded video starts at 62, long after the last close at 21.5.
    EXPECT_EQ(measure(m, "back_to_back.asked"), 0);
    // On screen from 10 to 16, 16.5 to 21.5, 62 to 92.2 and 92.5 to 97.5, which is 46.2 of 120
    // seconds. The tolerance allows for rounding in the shifted times.
    EXPECT_NEAR(measure(m, "time_in_ads"), (6 + 5 + 30.2 + 5) / 120.0, 1e-12);
    EXPECT_EQ(measure(m, "display_failures.already_showing"), 1);
    EXPECT_EQ(measure(m, "display_failures.not_ready"), 0);
    EXPECT_EQ(measure(m, "rewards.watched"), 1);
    // The stream holds a "hook" and a "grant" event for one payment, and they must not count as
    // two.
    EXPECT_EQ(measure(m, "rewards.granted"), 1);
    EXPECT_EQ(measure(m, "never.reward_granted_twice"), 0);
}

TEST(SimSessionMeasures, ASessionWithoutForcedAdsAndAnAdStillOnScreenAtTheEnd) {
    const std::vector<SessionEvent> s = {offer(5), ad(6, "applovin rewarded shown")};
    const auto m = brickyard::sim::session_measures(s, 60);
    EXPECT_DOUBLE_EQ(measure(m, "first_forced_ad_seconds"), 60);   // censored at the session's end
    EXPECT_DOUBLE_EQ(measure(m, "forced_ads_per_min"), 0);
    // The ad has no closed event, so it runs from 6 to the session's end at 60.
    EXPECT_DOUBLE_EQ(measure(m, "time_in_ads"), 54.0 / 60);
}

// An ad covering the game while the player is away counts apart: the player does not see it.
TEST(SimSessionMeasures, AdTimeWhileThePlayerIsAwayCountsApartFromTimeInTheApp) {
    auto player = [](double t, const std::string& name) { return SessionEvent{t, "player", name, "", 0}; };
    struct Case {
        const char* what;
        std::vector<SessionEvent> stream;
        double in_app, away;   // seconds of 100
    };
    // Time is split at each leave and return. In the second row 10.1 to 40 is away, 29.9 s, and 40
    // to 46 is in the app, 6 s. In the third the second ad opens over the first, and 60 to 100
    // still counts once, as 40 s. In the fourth 0 to 10 and 30 to 35 make 15 s in the app, and the
    // overlap from 5 to 8 adds nothing.
    const std::vector<Case> cases = {
        {"an ad watched in the app", {ad(10, "applovin interstitial shown"), ad(16, "applovin interstitial closed")}, 6, 0},
        {"an ad that opened as the player left, closed after it came back",
         {player(10, "leave"), ad(10.1, "applovin interstitial shown"), player(40, "return"), ad(46, "applovin interstitial closed")},
         6, 29.9},
        {"the player leaves during an ad and the session ends while it is away",
         {ad(50, "applovin rewarded shown"), player(60, "leave"), ad(60, "applovin appopen shown")},
         10, 40},
        {"a stacked ad closes while the other stays, across a leave and a return",
         {ad(0, "admob interstitial shown"), ad(5, "applovin appopen shown"), ad(8, "applovin appopen closed"), player(10, "leave"),
          player(30, "return"), ad(35, "admob interstitial closed")},
         15, 20},
        {"away with nothing on screen", {player(10, "leave"), player(70, "return")}, 0, 0},
    };
    for (const Case& c : cases) {
        const auto m = brickyard::sim::session_measures(c.stream, 100);
        // The measure is a share of the session, so the row's seconds are divided by its length of
        // 100.
        EXPECT_NEAR(measure(m, "time_in_ads"), c.in_app / 100, 1e-12) << c.what;
        EXPECT_NEAR(measure(m, "time_in_ads_away"), c.away / 100, 1e-12) << c.what;
    }
}

}  // namespace
