// Today's session result as named measures: time inside full-screen ads with ads stacked,
// forced and asked-for ads, back-to-back pairs split by the second ad, revenue by network and
// format, and a measure left out where it has no value.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "main/simulate_adapter.h"

using sandbox::AdEventKind;
using sandbox::AdFormat;
using sandbox::AdNetwork;

TEST(SimReportMeasures, ASessionsEventsBecomeItsMeasures) {
    brickyard::SessionResult r;
    r.simulated_seconds = 120;
    r.rewarded_watched = 1;
    r.rewards_granted = 1;
    auto ev = [&](double t, AdNetwork n, AdFormat f, AdEventKind k, double revenue = 0) {
        r.events.push_back({t, n, f, k, "unit", "filler", revenue});
    };
    ev(10, AdNetwork::Admob, AdFormat::Interstitial, AdEventKind::Shown);
    ev(10, AdNetwork::Admob, AdFormat::Interstitial, AdEventKind::Impression, 0.01);
    ev(16, AdNetwork::Admob, AdFormat::Interstitial, AdEventKind::Closed);
    ev(16.5, AdNetwork::Applovin, AdFormat::Rewarded, AdEventKind::Shown);   // half a second later: back to back, asked for
    ev(16.5, AdNetwork::Applovin, AdFormat::Rewarded, AdEventKind::Impression, 0.02);
    ev(31.5, AdNetwork::Applovin, AdFormat::Rewarded, AdEventKind::Closed);
    ev(40, AdNetwork::Applovin, AdFormat::AppOpen, AdEventKind::Shown);
    ev(41, AdNetwork::Applovin, AdFormat::Interstitial, AdEventKind::Shown);   // over the app-open: back to back, forced
    ev(45, AdNetwork::Applovin, AdFormat::Interstitial, AdEventKind::Closed);
    ev(46, AdNetwork::Applovin, AdFormat::AppOpen, AdEventKind::Closed);
    ev(50, AdNetwork::Applovin, AdFormat::Interstitial, AdEventKind::DisplayFailed);
    ev(60, AdNetwork::Applovin, AdFormat::Banner, AdEventKind::Impression, 0.0005);

    const auto record = brickyard::record_from_result(r, 2, 5, 1, 3.0);
    EXPECT_EQ(record.configuration, 2u);
    EXPECT_EQ(record.player, 5u);
    EXPECT_EQ(record.session, 1u);
    EXPECT_EQ(record.start_day, 3.0);
    ASSERT_EQ(record.events.size(), r.events.size());
    EXPECT_EQ(record.events[0].name, "admob interstitial shown");
    EXPECT_EQ(record.events[1].value, 0.01);

    std::map<std::string, double> m(record.measures.begin(), record.measures.end());
    const std::vector<std::string> names = brickyard::session_measure_names();
    for (const auto& [name, value] : m) EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name << " is not listed";
    // On screen 10–16, 16.5–31.5 and 40–46 (the stacked interstitial inside the app-open): 27 s of 120.
    EXPECT_DOUBLE_EQ(m["time_in_ads"], 27.0 / 120);
    EXPECT_EQ(m["forced_ads"], 3);
    EXPECT_EQ(m["asked_ads"], 1);
    EXPECT_DOUBLE_EQ(m["forced_ads_per_min"], 1.5);
    EXPECT_EQ(m["time_to_first_forced_ad"], 10);
    EXPECT_EQ(m["back_to_back.asked"], 1);
    EXPECT_EQ(m["back_to_back.forced"], 1);
    EXPECT_DOUBLE_EQ(m["revenue"], 0.0305);
    EXPECT_DOUBLE_EQ(m["revenue.admob.interstitial"], 0.01);
    EXPECT_DOUBLE_EQ(m["revenue.applovin.banner"], 0.0005);
    EXPECT_EQ(m["impressions.rewarded"], 1);
    EXPECT_EQ(m["display_failures.applovin.interstitial"], 1);
    EXPECT_EQ(m["paid_impressions.applovin"], 2);

    // No forced ad at all: the time to the first one is left out, not 0.
    brickyard::SessionResult quiet;
    quiet.simulated_seconds = 60;
    const auto none = brickyard::record_from_result(quiet, 0, 0, 0, 0);
    EXPECT_TRUE(std::none_of(none.measures.begin(), none.measures.end(),
                             [](const auto& kv) { return kv.first == "time_to_first_forced_ad"; }));
}
