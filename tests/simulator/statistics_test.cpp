// The simulator's statistics: summaries on known data, paired differences (a configuration
// equal to the baseline differs by exactly 0), first and later sessions apart, revenue per
// player-day, and the ranking under limits.
#include <gtest/gtest.h>

#include <cmath>

#include "simulator/report_figures.h"
#include "simulator/report_ranking.h"
#include "simulator/statistics.h"

using namespace brickyard::sim;

// Pins the simulator's statistics to values that can be worked out by hand, in two stages. The
// first tests call the plain functions on small samples. The later ones build session records,
// mostly with add_sessions, feed them to a FigureCollector, take the run's figures from finish()
// and hand those to rank_configurations. Configurations are known by their index there, and index
// 0 is the baseline the others are paired with. The measures are simple sums of player index,
// session index and a shift, so an expected mean or difference follows from a few additions.
TEST(SimStatistics, SummariesOfKnownSamples) {
    std::vector<double> one_to_twenty;
    for (int i = 20; i >= 1; --i) one_to_twenty.push_back(i);   // unsorted on purpose
    struct Case {
        std::vector<double> values;
        // The expected p95 is a member of the sample, not an interpolated value: for 1..20 rank
        // ceil(0.95 * 20) = 19 gives 19, and for {3, 1, 2} rank ceil(2.85) = 3 gives 3. low and
        // high are the 95 % bounds of the mean.
        double mean, median, p95, low, high;
    };
    // 1..20: s = sqrt(35), t(0.975, 19) = 2.093, half width 2.093 * 5.9161 / sqrt(20) = 2.7688.
    for (const Case& c : {Case{one_to_twenty, 10.5, 10.5, 19, 7.7312, 13.2688},
                          Case{{3, 1, 2}, 2, 2, 3, 2 - 4.303 / std::sqrt(3.0), 2 + 4.303 / std::sqrt(3.0)},
                          Case{{5}, 5, 5, 5, 5, 5},
                          Case{{4, 4, 4, 4}, 4, 4, 4, 4, 4}}) {
        const Summary s = summarise(c.values);
        EXPECT_EQ(s.n, c.values.size());
        EXPECT_DOUBLE_EQ(s.mean, c.mean);
        EXPECT_DOUBLE_EQ(s.median, c.median);
        EXPECT_DOUBLE_EQ(s.p95, c.p95);
        // The bounds of 1..20 are written above to four decimals only, so they cannot be compared
        // exactly.
        EXPECT_NEAR(s.ci.low, c.low, 1e-3) << c.values.size();
        EXPECT_NEAR(s.ci.high, c.high, 1e-3) << c.values.size();
    }
    // An empty sample must be accepted; only its count is checked, since it has no mean.
    EXPECT_EQ(summarise({}).n, 0u);
}

TEST(SimStatistics, TQuantilesFollowTheTableAndApproachTheNormal) {
    EXPECT_DOUBLE_EQ(t_quantile_975(1), 12.706);
    EXPECT_DOUBLE_EQ(t_quantile_975(30), 2.042);
    EXPECT_NEAR(t_quantile_975(40), 2.021, 2e-3);
    EXPECT_NEAR(t_quantile_975(120), 1.980, 2e-3);
    EXPECT_NEAR(t_quantile_975(100000), 1.960, 1e-3);
    // Strictly falling up to 300 degrees of freedom: this would catch a step upward, or two equal
    // neighbours, where looked-up values give way to computed ones.
    for (std::size_t df = 1; df < 300; ++df) EXPECT_GT(t_quantile_975(df), t_quantile_975(df + 1)) << df;
}

TEST(SimStatistics, PairedDifferencesComeFromThePerPlayerDifferences) {
    const std::vector<double> base = {0.1, 0.5, 0.2, 0.9, 0.4};
    const PairedDifference same = paired_difference(base, base);
    // v - v is exactly 0 for a finite double, so the mean and both bounds are compared without a
    // tolerance.
    EXPECT_EQ(same.mean, 0);
    EXPECT_EQ(same.ci.low, 0);
    EXPECT_EQ(same.ci.high, 0);

    // A constant shift is known exactly although the players differ a lot.
    std::vector<double> shifted;
    for (double v : base) shifted.push_back(v + 2);
    const PairedDifference shift = paired_difference(base, shifted);
    // v + 2 is rounded when it is stored, so taking v away again gives 2 only to within the last
    // bits.
    EXPECT_NEAR(shift.mean, 2, 1e-12);
    EXPECT_NEAR(shift.ci.low, 2, 1e-12);
    EXPECT_NEAR(shift.ci.high, 2, 1e-12);

    // Differences 1, 2, 3: mean 2, s = 1, t(2) = 4.303.
    const PairedDifference d = paired_difference({0, 0, 0}, {1, 2, 3});
    // The difference is the second argument minus the first, so a positive mean says the second is
    // larger. The half width is 4.303 / sqrt(3) = 2.484, which puts the interval at -0.484 to
    // 4.484.
    EXPECT_DOUBLE_EQ(d.mean, 2);
    EXPECT_NEAR(d.ci.low, 2 - 4.303 / std::sqrt(3.0), 1e-9);
    EXPECT_NEAR(d.ci.high, 2 + 4.303 / std::sqrt(3.0), 1e-9);
}

TEST(SimStatistics, BootstrapShareRepeatsPerSeedAndCountsTiesHalf) {
    // A resample of positive values has a positive mean whatever the seed, so the share is exactly
    // 1. With zeros alone each resample ties and counts one half, which gives 0.5.
    EXPECT_EQ(bootstrap_share_above_zero({0.1, 0.2, 0.3}, 7), 1.0);
    EXPECT_EQ(bootstrap_share_above_zero({0, 0, 0}, 7), 0.5);
    EXPECT_EQ(bootstrap_share_above_zero({-1, -2}, 7), 0.0);
    const std::vector<double> mixed = {1, -1, 0.5, -0.2, 0.3, 2, -0.4};
    const double share = bootstrap_share_above_zero(mixed, 11);
    EXPECT_EQ(share, bootstrap_share_above_zero(mixed, 11));
    // The values add up to 2.2, a mean of 0.31, so well over half of the resamples lie above zero;
    // one that draws mostly -1 and -0.4 still falls below, which keeps the share under 1.
    EXPECT_GT(share, 0.6);
    EXPECT_LT(share, 1.0);
}

namespace {

// Sessions of `players` players, `per_player` sessions each `gap` days apart, in configuration
// `c`; revenue and time_in_ads from the player and session index and `shift`.
void add_sessions(FigureCollector& collector, std::size_t c, std::size_t players, std::size_t per_player, double gap,
                  double revenue_shift, double time_shift) {
    // Players and sessions are numbered the same way for each c, so calls that differ only in c
    // and the shifts give the same players to pair.
    for (std::size_t p = 0; p < players; ++p)
        for (std::size_t k = 0; k < per_player; ++k) {
            SessionRecord r;
            r.configuration = c;
            r.player = p;
            r.session = k;
            r.start_day = gap * static_cast<double>(k);
            r.seconds = 600;
            // Without a shift player 1 earns 0.02 in session 0 and 0.12 in session 1, and spends
            // 0.06 in ads in both.
            r.measures = {{"revenue", 0.01 * static_cast<double>(p + 1) + 0.1 * static_cast<double>(k) + revenue_shift},
                          {"time_in_ads", 0.05 + 0.01 * static_cast<double>(p) + time_shift}};
            // Only later sessions have a forced ad in this fixture.
            if (k > 0) r.measures.push_back({"time_to_first_forced_ad", 30.0 + static_cast<double>(p)});
            // One ad shown at 1 and closed at 7: the pair becomes a single span of the session's
            // timeline.
            r.events = {{1.0, "ad", "applovin interstitial shown", "", 0}, {7.0, "ad", "applovin interstitial closed", "", 0}};
            // The number differs between the sessions of one configuration and repeats for the
            // same player and session in the next: with two sessions each, player 1 starts at 102.
            collector.add(r, 100 + p * per_player + k);
        }
}

Configuration named(const std::string& name) {
    Configuration c;
    c.name = name;
    return c;
}

}  // namespace

TEST(SimStatistics, FiguresSplitFirstAndLaterSessionsAndPairTheSamePlayers) {
    FigureCollector collector({named("base"), named("same"), named("richer")}, 4);
    add_sessions(collector, 0, 4, 2, 2.0, 0, 0);
    add_sessions(collector, 1, 4, 2, 2.0, 0, 0);
    add_sessions(collector, 2, 4, 2, 2.0, 0.5, 0);
    const RunFigures run = collector.finish();
    ASSERT_EQ(run.configurations.size(), 3u);

    const ConfigurationFigures& base = run.configurations[0];
    EXPECT_EQ(base.sessions, 8u);
    EXPECT_EQ(base.players, 4u);
    // Sessions on days 0 and 2: three player-days each.
    EXPECT_DOUBLE_EQ(base.player_days, 12);
    const MeasureFigures& revenue = *base.find("revenue");
    EXPECT_EQ(revenue.first_sessions.n, 4u);
    // (0.01 + 0.02 + 0.03 + 0.04) / 4 = 0.025; the second sessions earn 0.1 more each.
    EXPECT_NEAR(revenue.first_sessions.mean, 0.025, 1e-12);
    EXPECT_NEAR(revenue.later_sessions.mean, 0.125, 1e-12);
    // Player 0 earns 0.01 + 0.11 over 3 days.
    const MeasureFigures& per_day = *base.find("revenue_per_player_day");
    EXPECT_NEAR(per_day.per_player[0], 0.12 / 3, 1e-12);
    EXPECT_EQ(per_day.sessions.n, 0u) << "a player-day figure has no per-session summary";
    // A measure only later sessions report: no first-session figure, every player still counted.
    const MeasureFigures& first_forced = *base.find("time_to_first_forced_ad");
    EXPECT_EQ(first_forced.first_sessions.n, 0u);
    EXPECT_EQ(first_forced.players.n, 4u);
    EXPECT_FALSE(base.find("revenue")->vs_baseline);

    // Configuration 1 got the same records as the baseline, so a difference other than 0 would
    // mean that wrong players were paired or that values were summed in another order.
    for (const auto& [name, m] : run.configurations[1].measures) {
        ASSERT_TRUE(m.vs_baseline) << name;
        EXPECT_EQ(m.vs_baseline->mean, 0) << name;
        EXPECT_EQ(m.vs_baseline->ci.low, 0) << name;
        EXPECT_EQ(m.vs_baseline->ci.high, 0) << name;
    }
    // 0.5 more in each session raises each player's mean by 0.5. The differences have no spread,
    // so the interval closes on the mean up to rounding.
    const PairedDifference& richer = *run.configurations[2].find("revenue")->vs_baseline;
    EXPECT_NEAR(richer.mean, 0.5, 1e-12);
    EXPECT_NEAR(richer.ci.low, 0.5, 1e-9);

    // The representative session is the median-revenue one, and its timeline came from its events.
    const KeptSession& rep = run.sessions[base.representative];
    EXPECT_EQ(rep.record.configuration, 0u);
    ASSERT_EQ(rep.timeline.size(), 1u);
    EXPECT_EQ(rep.timeline[0].start, 1.0);
    EXPECT_EQ(rep.timeline[0].end, 7.0);
    // One ad in each of the 4 * 2 sessions.
    EXPECT_EQ(base.show_times[0].size(), 8u);
}

TEST(SimStatistics, RankingPutsConfigurationsThatMeetTheLimitsFirstAndSaysHowSureItIs) {
    FigureCollector collector({named("base"), named("annoying"), named("good"), named("slightly less")}, 6);
    // A single session on day 0 makes one player-day, so revenue per player-day equals the
    // session's revenue and the shifts below carry straight into the ranking.
    add_sessions(collector, 0, 6, 1, 1, 0, 0);
    add_sessions(collector, 1, 6, 1, 1, 1.0, 0.5);     // earns most, but spends too long in ads
    add_sessions(collector, 2, 6, 1, 1, 0.2, 0);
    add_sessions(collector, 3, 6, 1, 1, 0.1, 0);
    const RunFigures run = collector.finish();
    const Limit limit = parse_limit("time_in_ads<0.15", {"time_in_ads"});
    const Ranking ranking = rank_configurations(run, "revenue_per_player_day", {limit}, 5);

    ASSERT_EQ(ranking.order.size(), 4u);
    EXPECT_EQ(ranking.order[0].configuration, 2u);
    EXPECT_EQ(ranking.order[1].configuration, 3u);
    EXPECT_EQ(ranking.order[2].configuration, 0u);
    EXPECT_EQ(ranking.order[3].configuration, 1u);
    EXPECT_FALSE(ranking.order[3].rank) << "a configuration over a limit gets no rank";
    // Ranks count from 1 and places in order from 0. best and runner_up hold configuration
    // indexes, not places.
    EXPECT_EQ(*ranking.order[2].rank, 3);
    EXPECT_EQ(ranking.best, 2u);
    EXPECT_EQ(ranking.runner_up, 3u);
    EXPECT_NEAR(ranking.best_minus_runner_up.mean, 0.1, 1e-12);
    // "good" leads by 0.1 for each player, so no resample can turn the order.
    EXPECT_EQ(ranking.share_best_ahead, 1.0);
    // time_in_ads of "good": 0.05 .. 0.10, the whole interval under 0.15.
    EXPECT_TRUE(ranking.of(2).checks[0].holds);
    EXPECT_TRUE(ranking.of(2).checks[0].surely);
    EXPECT_FALSE(ranking.of(1).checks[0].holds);

    // A limit no configuration meets leaves no best.
    const Ranking none = rank_configurations(run, "revenue_per_player_day", {parse_limit("time_in_ads<0.01", {"time_in_ads"})}, 5);
    // The least time_in_ads in this run is 0.05, so all four miss the limit and best stays empty.
    EXPECT_FALSE(none.best);
}

TEST(SimStatistics, FaultyConfigurationsAreNotRankedUnlessAllowedAndMinimisingReversesTheOrder) {
    FigureCollector collector({named("base"), named("stacks ads"), named("calm")}, 4);
    add_sessions(collector, 0, 4, 1, 1, 0, 0);
    // Earns most, but one session showed two full-screen ads at once.
    {
        FigureCollector* c = &collector;
        for (std::size_t p = 0; p < 4; ++p) {
            SessionRecord r;
            r.configuration = 1;
            r.player = p;
            r.seconds = 600;
            // Revenue of 1.00 to 1.03 beats the 0.21 to 0.24 of "calm", so only the fault of
            // player 2 can keep this configuration from winning.
            r.measures = {{"revenue", 1.0 + 0.01 * static_cast<double>(p)}, {"time_in_ads", 0.2},
                          {"never.two_full_screen_ads", p == 2 ? 3.0 : 0.0}};
            c->add(r, 500 + p);
        }
    }
    add_sessions(collector, 2, 4, 1, 1, 0.2, -0.04);
    const RunFigures run = collector.finish();

    const Ranking strict = rank_configurations(run, "revenue_per_player_day", {}, 5);
    EXPECT_EQ(strict.best, 2u) << "the configuration that stacked ads is not ranked";
    EXPECT_FALSE(strict.of(1).rank);
    ASSERT_EQ(strict.of(1).faults.size(), 1u);
    EXPECT_EQ(strict.of(1).faults[0].first, "never.two_full_screen_ads");
    // The players' counts are 0, 0, 3 and 0; the fault is reported as 3, not as their mean of
    // 0.75.
    EXPECT_EQ(strict.of(1).faults[0].second, 3);
    EXPECT_TRUE(strict.of(2).faults.empty());

    // The first flag asks for the smallest objective, the second lets faulty configurations be
    // ranked.
    const Ranking allowed = rank_configurations(run, "revenue_per_player_day", {}, 5, {false, true});
    EXPECT_EQ(allowed.best, 1u);
    EXPECT_EQ(*allowed.of(1).rank, 1);

    // Least time in ads first: "calm" (0.01 .. 0.04) ahead of the baseline by 0.04 for every player.
    const Ranking least = rank_configurations(run, "time_in_ads", {}, 5, {true, false});
    EXPECT_EQ(least.best, 2u);
    EXPECT_EQ(least.runner_up, 0u);
    // "calm" minus the baseline is -0.04. When less is better the sign is turned, so a positive
    // figure still means that the best is ahead.
    EXPECT_NEAR(least.best_minus_runner_up.mean, 0.04, 1e-12);
    EXPECT_EQ(least.share_best_ahead, 1.0);
    // A leading minus asks for minimising and is taken off the measure's name.
    EXPECT_EQ(objective_direction("-time_in_ads"), std::make_pair(std::string("time_in_ads"), true));
    EXPECT_EQ(objective_direction("revenue"), std::make_pair(std::string("revenue"), false));
}

TEST(SimStatistics, LimitsCompareAsWritten) {
    struct Case {
        const char* text;
        double value;
        bool holds;
    };
    // A value equal to the limit tells the strict comparisons from the others. The last cases need
    // a negative limit and an exponent to be parsed: 1e3 is 1000, so 999 falls short.
    for (const Case& c : {Case{"m<0.5", 0.5, false}, Case{"m<=0.5", 0.5, true}, Case{"m>0.5", 0.5, false}, Case{"m>=0.5", 0.5, true},
                          Case{"m<0.5", 0.49, true}, Case{"m>-1", 0, true}, Case{"m>=1e3", 999, false}})
        EXPECT_EQ(parse_limit(c.text, {"m"}).holds(c.value), c.holds) << c.text << " at " << c.value;
}
