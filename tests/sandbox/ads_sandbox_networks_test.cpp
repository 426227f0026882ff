/*
 * Drives the two sandbox ad networks through loading, showing, paying and closing on simulated
 * time, and compares the order of their callbacks with literal expected traces. A Phone wires both
 * networks to one stage, one scheduler and one queue, so focus and stacking are shared between
 * them. A test calls an SDK-style method, advances time with step(), and only then reads the
 * trace, because results arrive during frames and not inside the call. The last two tests need no
 * Phone: they check the conversion to micros and the text of an attribution record.
 */
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sandbox/ads/ad_stage.h"
#include "sandbox/ads/file_attribution.h"
#include "sandbox/ads/sandbox_admob.h"
#include "sandbox/ads/sandbox_applovin.h"

using namespace sandbox;

namespace {

// Both networks on a hand-stepped clock, framed as the engine frames: network step, queue
// drain, then focus changes. `trace` holds events and focus changes in the order the app sees them.
struct Phone {
    // Simulated seconds. The scheduler reads this through a lambda, so time passes only when
    // frame() adds to it.
    double now = 0;
    // Both networks read this through a lambda when they need it, so a test can change it after
    // construction.
    bool online = true;
    std::vector<std::string> trace;
    // Kept apart from `trace` until the end of a frame; frame() then appends it after the events
    // drained in that frame.
    std::vector<std::string> focus_changes;
    // Members are initialised in declaration order, and each of the next two is built from the one
    // before it: the scheduler needs the queue, the stage needs the scheduler. Reordering them
    // would pass on an unbuilt pointer.
    std::shared_ptr<engine::MainThreadQueue> queue = std::make_shared<engine::MainThreadQueue>();
    std::shared_ptr<AdScheduler> scheduler = std::make_shared<AdScheduler>(queue, [this] { return now; });
    std::shared_ptr<AdStage> stage = std::make_shared<AdStage>(scheduler, [this](bool f) { focus_changes.push_back(f ? "focus+" : "focus-"); });
    std::shared_ptr<SandboxAppLovin> max;
    std::shared_ptr<SandboxAdMob> admob;

    // Leaves the AppLovin side initialised, with its start-up events removed from the trace. The
    // AdMob side is built but not initialised; a test that needs that calls initialize() itself.
    // Its seed is one higher, so the two networks do not start from the same seed.
    explicit Phone(std::uint64_t seed = 7, NetworkBehaviour lovin = fixed_behaviour(), NetworkBehaviour mob = fixed_behaviour()) {
        max = std::make_shared<SandboxAppLovin>(lovin, stage, seed, [this] { return online; });
        admob = std::make_shared<SandboxAdMob>(mob, stage, seed + 1, [this] { return online; });
        auto& e = max->events();
        // The cast gives both list elements the same pointer type, which the braced list needs,
        // and lets one loop subscribe to the events the two formats have in common. Comparing
        // addresses then picks the prefix.
        for (auto* ev : {&e.interstitial, static_cast<applovin::FullScreenEvents*>(&e.rewarded)}) {
            const std::string n = ev == &e.interstitial ? "inter" : "rewarded";
            ev->on_loaded.subscribe([this, n](const std::string&, const applovin::AdInfo&) { trace.push_back(n + " loaded"); });
            ev->on_load_failed.subscribe([this, n](const std::string&, const applovin::ErrorInfo& err) {
                trace.push_back(n + " failed " + std::string(applovin::error_code_name(err.code)));
            });
            ev->on_display_failed.subscribe([this, n](const std::string&, const applovin::ErrorInfo& err, const applovin::AdInfo&) {
                trace.push_back(n + " display failed " + std::string(applovin::error_code_name(err.code)));
            });
            ev->on_hidden.subscribe([this, n](const std::string&, const applovin::AdInfo&) { trace.push_back(n + " hidden"); });
            ev->on_revenue_paid.subscribe([this, n](const std::string&, const applovin::AdInfo&) { trace.push_back(n + " paid"); });
        }
        // The reward event exists on the rewarded format alone, so it is subscribed outside the
        // loop.
        e.rewarded.on_received_reward.subscribe(
            [this](const std::string&, const applovin::Reward&, const applovin::AdInfo&) { trace.push_back("reward"); });
        e.on_sdk_initialized.subscribe([this](const applovin::SdkConfiguration&) { trace.push_back("max ready"); });
        max->set_sdk_key("key");
        max->initialize_sdk();
        // The default profile initialises after 0.5 s, so one second covers it. Clearing the trace
        // afterwards lets a test compare the whole trace without "max ready" in it.
        step(1);
        trace.clear();
    }

    // A profile without chance: each format fills at rate 1, and the latency and revenue ranges
    // have equal ends, so a load answers after 1 s and pays 0.01. Tests start from this and change
    // just the setting they are about.
    static NetworkBehaviour fixed_behaviour() {
        NetworkBehaviour n;
        n.init_latency = 0.5;
        for (auto& f : n.formats) {
            f.fill_rate = 1;
            f.latency = {1, 1};
            f.revenue_usd = {0.01, 0.01};
            f.view_time = 5;
        }
        return n;
    }

    // Time moves first, so the stage and the scheduler both work with the new `now`. The pump
    // comes before the drain so that work falling due in this frame can be delivered in it. An
    // event drained in the same frame as a focus change stands before that change in the trace.
    void frame(double dt = 1.0 / 60) {
        now += dt;
        stage->tick();
        scheduler->pump();
        queue->drain();
        trace.insert(trace.end(), focus_changes.begin(), focus_changes.end());
        focus_changes.clear();
    }
    // Runs 60 frames for each second and rounds a part frame up: step(0.1) is 6 frames. The 1e-9
    // keeps the rounding error of the repeated addition from adding one more frame at the end.
    void step(double seconds) {
        for (double t = 0; t < seconds - 1e-9; t += 1.0 / 60) frame();
    }
};

}  // namespace

TEST(SandboxAppLovin, EventsArriveAfterTheLatencyNeverInsideTheCall) {
    Phone phone;
    phone.max->load_interstitial("inter-unit");
    EXPECT_TRUE(phone.trace.empty());
    EXPECT_FALSE(phone.max->is_interstitial_ready("inter-unit"));
    // The two steps stop at 0.9 s and 1.1 s, on either side of the fixed latency of 1 s.
    phone.step(0.9);
    EXPECT_TRUE(phone.trace.empty());
    phone.step(0.2);
    EXPECT_EQ(phone.trace, std::vector<std::string>{"inter loaded"});
    EXPECT_TRUE(phone.max->is_interstitial_ready("inter-unit"));
}

TEST(SandboxAppLovin, LoadFailuresNameTheirCause) {
    // Each case spoils one of the three conditions and leaves the other two good, so the expected
    // error can have only that cause.
    struct Case {
        double fill;
        bool online;
        bool key;
        const char* expected;
    };
    const Case cases[] = {
        {0.0, true, true, "inter failed NoFill"},
        {1.0, false, true, "inter failed NoNetwork"},
        {1.0, true, false, "inter failed InternalError"},
    };
    for (const Case& c : cases) {
        NetworkBehaviour b = Phone::fixed_behaviour();
        b.format(AdFormat::Interstitial).fill_rate = c.fill;
        Phone phone(7, b);
        // The Phone constructor has already set a key and initialised, so this case replaces the
        // key and initialises again. The trace is cleared because the second initialisation may
        // add its own entry.
        if (!c.key) {
            phone.max->set_sdk_key("");
            phone.max->initialize_sdk();
            phone.step(1);
            phone.trace.clear();
        }
        // Set after construction, so the SDK starts up online and only the load meets the changed
        // state.
        phone.online = c.online;
        phone.max->load_interstitial("inter-unit");
        phone.step(1.1);
        EXPECT_EQ(phone.trace, std::vector<std::string>{c.expected}) << c.expected;
    }
}

TEST(SandboxAppLovin, TheSameSeedRepeatsFillsFillersAndRevenues) {
    // Fill, filler and revenue are all left to chance here, while the latency stays fixed at 1 s.
    // One run therefore returns its full list of outcomes after a single step of 1.1 s.
    auto run = [](std::uint64_t seed) {
        NetworkBehaviour b = Phone::fixed_behaviour();
        auto& f = b.format(AdFormat::Interstitial);
        f.fill_rate = 0.5;
        f.revenue_usd = {0.001, 0.05};
        f.fillers = {{"A", 1}, {"B", 2}};
        Phone phone(seed, b);
        std::vector<std::string> seen;
        phone.max->events().interstitial.on_loaded.subscribe([&](const std::string&, const applovin::AdInfo& info) {
            seen.push_back(info.network_name + ":" + std::to_string(info.revenue));
        });
        phone.max->events().interstitial.on_load_failed.subscribe(
            [&](const std::string&, const applovin::ErrorInfo&) { seen.push_back("no fill"); });
        // Forty different unit ids make forty separate loads. Each ends as either a fill or a "no
        // fill", hence the expected size of 40.
        for (int i = 0; i < 40; ++i) {
            phone.max->load_interstitial("u" + std::to_string(i));
        }
        phone.step(1.1);
        return seen;
    };
    // Two runs with seed 11 must agree entry by entry, in order. The run with seed 12 shows that
    // the seed really steers the outcome; without it, a constant result would pass too.
    const auto first = run(11);
    EXPECT_EQ(first.size(), 40u);
    EXPECT_EQ(first, run(11));
    EXPECT_NE(first, run(12));
}

TEST(SandboxAppLovin, FullScreenAdTakesFocusAndGivesItBackBeforeHidden) {
    Phone phone;
    phone.max->load_interstitial("inter-unit");
    phone.step(1.1);
    // Removes "inter loaded", so the expected trace starts with the show.
    phone.trace.clear();
    phone.max->show_interstitial("inter-unit");
    // Both checks run before any frame: the stage holds the ad as soon as show returns, and the
    // loaded ad is used up at that moment, so another show would need a new load.
    EXPECT_TRUE(phone.stage->showing(AdNetwork::Applovin, AdFormat::Interstitial));
    EXPECT_FALSE(phone.max->is_interstitial_ready("inter-unit"));
    phone.step(6);   // closes itself after its view time
    EXPECT_FALSE(phone.stage->full_screen_showing());
    EXPECT_EQ(phone.trace, (std::vector<std::string>{"focus-", "inter paid", "focus+", "inter hidden"}));
}

TEST(SandboxAppLovin, RewardOnlyWhenWatchedToTheEnd) {
    // The expected traces differ in one entry: "reward" is absent when the ad is closed early. The
    // paid event comes in all three cases, so revenue does not depend on watching to the end.
    struct Case {
        const char* how;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"self-close", {"focus-", "rewarded paid", "reward", "focus+", "rewarded hidden"}},
        {"watch", {"focus-", "rewarded paid", "reward", "focus+", "rewarded hidden"}},
        {"close early", {"focus-", "rewarded paid", "focus+", "rewarded hidden"}},
    };
    for (const Case& c : cases) {
        Phone phone;
        phone.max->load_rewarded_ad("rw");
        phone.step(1.1);
        phone.trace.clear();
        phone.max->show_rewarded_ad("rw");
        const std::string how = c.how;
        // Six seconds is longer than the view time of 5 s, so the ad ends without help.
        if (how == "self-close") phone.step(6);
        // watch() is called after 1 s of the 5 s and must give the same trace as waiting,
        // including the close, though only half a second more is run.
        if (how == "watch") {
            phone.step(1);
            phone.stage->watch();
        }
        if (how == "close early") {
            phone.step(1);
            phone.stage->close();
        }
        phone.step(0.5);
        EXPECT_EQ(phone.trace, c.expected) << how;
    }
}

TEST(SandboxAppLovin, ASecondAdOfTheSameSdkFailsToDisplayWhileAnotherNetworkStacksOnTop) {
    Phone phone;
    phone.max->load_interstitial("inter-unit");
    phone.max->load_rewarded_ad("rw");
    // The load hands the ad over through its callback; this pointer keeps it for the rest of the
    // test.
    std::shared_ptr<admob::InterstitialAd> admob_ad;
    phone.admob->load_interstitial("admob-inter", {}, [&](std::shared_ptr<admob::InterstitialAd> ad, std::optional<admob::AdError>) {
        admob_ad = ad;
    });
    phone.step(1.1);
    // Stops the test if the load gave no ad, since the lines below dereference the pointer.
    ASSERT_TRUE(admob_ad && admob_ad->can_show());
    bool admob_closed = false;
    // Writes into the phone's trace, so the AdMob close can be placed among the AppLovin events
    // and focus changes.
    admob_ad->callbacks.on_full_screen_closed = [&] { phone.trace.push_back("admob closed"); admob_closed = true; };
    phone.trace.clear();

    // The order of the three calls matters. The interstitial takes the AppLovin slot, so the
    // rewarded ad of the same SDK is refused, while the AdMob ad goes on top of the interstitial
    // because it belongs to another network.
    phone.max->show_interstitial("inter-unit");
    phone.max->show_rewarded_ad("rw");
    admob_ad->show();
    EXPECT_FALSE(admob_ad->can_show());
    phone.stage->self_close = false;
    phone.step(0.1);
    EXPECT_TRUE(phone.stage->showing(AdNetwork::Admob, AdFormat::Interstitial));
    EXPECT_TRUE(phone.stage->showing(AdNetwork::Applovin, AdFormat::Interstitial));
    // One close() ends one ad, the topmost, so two stacked ads need two calls.
    phone.stage->close();   // the AdMob ad on top
    phone.step(0.1);
    phone.stage->close();
    phone.step(0.1);
    EXPECT_TRUE(admob_closed);
    // Two ads were open, yet focus is lost once and returned once: "focus+" waits until the lower
    // ad has closed as well, after "admob closed".
    EXPECT_EQ(phone.trace, (std::vector<std::string>{"rewarded display failed AlreadyShowing", "focus-", "inter paid",
                                                     "admob closed", "focus+", "inter hidden"}));
}

TEST(SandboxAdMob, AdaptersComeInProfileOrderAfterTheInitialisationLatency) {
    NetworkBehaviour b = Phone::fixed_behaviour();
    // One adapter that is not ready and one that is, so the callback must report both states. The
    // 0.4 s and 0.6 s marks below lie on either side of the 0.5 s initialisation latency.
    b.adapters = {{"x.Mediation", false, "Timeout"}, {"x.MobileAds", true, "Ready"}};
    Phone phone(7, Phone::fixed_behaviour(), b);
    std::vector<std::string> seen;
    phone.admob->initialize([&](const admob::InitializationStatus& s) {
        for (auto& [name, st] : s.adapters) seen.push_back(name + (st.initializationState == admob::AdapterState::Ready ? "+" : "-"));
    });
    phone.step(0.4);
    EXPECT_TRUE(seen.empty());
    phone.step(0.2);
    EXPECT_EQ(seen, (std::vector<std::string>{"x.Mediation-", "x.MobileAds+"}));
}

TEST(SandboxAdMob, BannerPaysInMicrosOfItsCurrencyOnceShownWithAnAd) {
    NetworkBehaviour b = Phone::fixed_behaviour();
    b.currency = "EUR";
    // The amount is not converted between currencies: 0.0015 comes back as 0.0015 * 1,000,000 =
    // 1500 micros, labelled EUR.
    b.format(AdFormat::Banner).revenue_usd = {0.0015, 0.0015};
    Phone phone(7, Phone::fixed_behaviour(), b);
    auto view = phone.admob->create_banner_view("banner-unit", admob::AdSize::banner(), 0);
    std::vector<std::string> seen;
    view->on_loaded = [&] { seen.push_back("loaded"); };
    view->on_impression_recorded = [&] { seen.push_back("impression"); };
    view->on_paid_event = [&](const admob::AdValue& v) { seen.push_back(v.currency_code + " " + std::to_string(v.value)); };
    // Hidden before the load, so the ad arrives while the banner is off screen. This separates
    // "loaded" from the impression and the payment, which must wait for show().
    view->hide();
    view->load({});
    phone.step(1.1);
    EXPECT_EQ(seen, std::vector<std::string>{"loaded"});
    EXPECT_FALSE(phone.stage->showing(AdNetwork::Admob, AdFormat::Banner));
    view->show();
    phone.step(0.1);
    EXPECT_EQ(seen, (std::vector<std::string>{"loaded", "impression", "EUR 1500"}));
    EXPECT_TRUE(phone.stage->showing(AdNetwork::Admob, AdFormat::Banner));
    view->destroy();
    // No frame runs after destroy(), so the banner must leave the stage inside the call.
    EXPECT_FALSE(phone.stage->showing(AdNetwork::Admob, AdFormat::Banner));
}

TEST(SandboxAdMob, DestroyedAdsCallNothingBack) {
    Phone phone;
    std::shared_ptr<admob::AppOpenAd> ad;
    phone.admob->load_app_open("ao", {}, [&](std::shared_ptr<admob::AppOpenAd> a, std::optional<admob::AdError>) { ad = a; });
    phone.step(1.1);
    ASSERT_TRUE(ad);
    int calls = 0;
    ad->callbacks.on_full_screen_opened = [&] { ++calls; };
    ad->callbacks.on_full_screen_closed = [&] { ++calls; };
    // Shown and destroyed with no frame between, so neither callback has had a chance to run yet.
    // The 6 s that follow outlast the 5 s view time, so a late close would be counted too.
    ad->show();
    ad->destroy();
    phone.step(6);
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(phone.stage->full_screen_showing());
}

TEST(SandboxAds, MicrosRoundAndClampToTheIntegerRange) {
    EXPECT_EQ(to_micros(0.0015), 1500);
    EXPECT_EQ(to_micros(0), 0);
    // Values beyond the 64-bit range stop at its ends, and NaN gives 0. A plain cast of such a
    // double to an integer would be undefined behaviour.
    EXPECT_EQ(to_micros(1e300), INT64_MAX);
    EXPECT_EQ(to_micros(-1e300), INT64_MIN);
    EXPECT_EQ(to_micros(std::nan("")), 0);
}

TEST(FileAttribution, WritesOneLineARecordWithParametersInOrder) {
    // "ad_unit" stands before "ad_type", which is not alphabetical, so the text comparison fails
    // if the parameters are sorted on the way out. The zero revenue must keep its decimal form,
    // 0.0.
    attribution::AdRevenueRecord r{"Quarry Ads", attribution::MediationNetwork::ApplovinMax, 0.0, "USD",
                                   {{"ad_unit", "unit-2"}, {"ad_type", "BANNER"}}};
    EXPECT_EQ(FileAttribution::to_json_line(r),
              R"({"monetization_network":"Quarry Ads","mediation_network":"applovin_max","revenue":0.0,"currency":"USD",)"
              R"("additional_parameters":{"ad_unit":"unit-2","ad_type":"BANNER"}})");
    // Built without a path, the log still counts its records.
    FileAttribution memory_only({});
    memory_only.log_ad_revenue(r);
    EXPECT_EQ(memory_only.record_count(), 1);
}
