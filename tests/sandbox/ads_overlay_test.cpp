/*
 * Runs the ad sandbox inside a headless engine and checks the objects it draws: the full-screen
 * overlay with its title, countdown and buttons, and the banner views. The fixture steps the
 * engine in fixed frames; a frame hook passes each one to the sandbox, whose clock is the engine's
 * unscaled time. A test loads an ad, steps past the one-second fill, shows it, then finds objects
 * by path and presses their buttons directly. Showing, hiding and closing are visible at once,
 * while fills and ad events need further steps.
 */
#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/runtime.h"
#include "platform/engine/scene.h"
#include "platform/engine/ui.h"
#include "sandbox/ads/ad_sandbox.h"

using namespace sandbox;

namespace {

constexpr double kFrame = 1.0 / 60;

// A headless engine with the sandbox networks framed by it, as a run wires them: every network
// fills after 1 s with "Quarry Ads", full-screen ads play for 5 s.
class AdOverlayTest : public ::testing::Test {
protected:
    // Every latency and filler is fixed before the sandbox is built, so a test knows to the second
    // when an ad is ready and what its title says.
    AdOverlayTest() {
        AdSandboxOptions o;
        for (NetworkBehaviour& n : o.profile.networks) {
            n.init_latency = 0.5;
            for (FormatBehaviour& f : n.formats) {
                f.latency = {1, 1};
                f.fillers = {{"Quarry Ads", 1}};
                f.view_time = 5;
            }
        }
        o.queue = runtime.queue();
        o.now = [this] { return runtime.unscaled_time(); };
        o.set_focus = [this](bool focus) { runtime.set_focus(focus); };
        o.online = [] { return true; };
        ads = std::make_unique<AdSandbox>(o);
        // The sandbox moves on only when frame() is called, so without this hook stepping the
        // engine would never refresh the countdown.
        hook = runtime.add_frame_hook([this] { ads->frame(); });
        ads->applovin().set_sdk_key("key");
        ads->applovin().initialize_sdk();
        // Initialisation takes 0.5 s, so AppLovin is ready before the test body begins.
        step(1);
    }

    // Rounds to a whole number of frames, since seconds / kFrame may fall just short of one: 1.1 s
    // is 66 frames and 0.5 s is 30.
    void step(double seconds) {
        for (long frames = std::lround(seconds / kFrame); frames > 0; --frames) runtime.step(kFrame);
    }

    // Loads a full-screen ad of this network and format and puts it on screen.
    void show(AdNetwork network, AdFormat format) {
        // Steps 1.1 s between load and show, so an ad that is already on screen ages by that much
        // when a second one is shown over it.
        SandboxAppLovin& max = ads->applovin();
        if (network == AdNetwork::Applovin) {
            if (format == AdFormat::Interstitial) max.load_interstitial("inter");
            if (format == AdFormat::Rewarded) max.load_rewarded_ad("rewarded");
            if (format == AdFormat::AppOpen) max.load_app_open_ad("appopen");
            step(1.1);
            if (format == AdFormat::Interstitial) max.show_interstitial("inter");
            if (format == AdFormat::Rewarded) max.show_rewarded_ad("rewarded");
            if (format == AdFormat::AppOpen) max.show_app_open_ad("appopen");
            return;
        }
        // The load callbacks write to these locals by reference, so the steps that deliver the
        // fill must run before this function returns. On the AdMob path, any format but
        // Interstitial loads an app-open ad.
        std::shared_ptr<admob::InterstitialAd> inter;
        std::shared_ptr<admob::AppOpenAd> app_open;
        if (format == AdFormat::Interstitial)
            ads->admob().load_interstitial("inter", {}, [&](auto ad, auto) { inter = ad; });
        else
            ads->admob().load_app_open("appopen", {}, [&](auto ad, auto) { app_open = ad; });
        step(1.1);
        // A failed assertion here leaves only this helper; the calling test goes on and fails at
        // its own check of the overlay.
        ASSERT_TRUE(inter || app_open);
        if (inter) inter->show();
        if (app_open) app_open->show();
        // The caller gets no handle, so the fixture keeps the ad alive for the rest of the test. A
        // pointer to void lets both ad types share one list.
        kept_admob_ads.push_back(inter ? std::shared_ptr<void>(inter) : std::shared_ptr<void>(app_open));
    }

    // Throws with the path, so that a missing object fails the test with a name instead of a null
    // dereference.
    static engine::GameObject& object(const std::string& path) {
        engine::GameObject* o = engine::find_object(path);
        if (!o) throw std::runtime_error("no object " + path);
        return *o;
    }
    static std::string text(const std::string& path) { return object(path).get_component<engine::Text>()->text; }
    // False both for an object that does not exist and for one that is hidden, itself or through a
    // parent.
    static bool active(const std::string& path) {
        engine::GameObject* o = engine::find_object(path);
        return o && o->active_in_hierarchy();
    }
    // Clicks the button without a pointer or layout, so it shows what the button does, not whether
    // it can be reached on screen.
    static bool press(const std::string& path) { return object(path).get_component<engine::Button>()->click(); }

    // Members are destroyed in reverse order, and this order matters: the hook's callback uses
    // ads, and the sandbox's callbacks use runtime. The hook therefore goes before the sandbox,
    // and the engine goes last.
    engine::Runtime runtime{engine::RuntimeOptions{}};
    std::unique_ptr<AdSandbox> ads;
    std::shared_ptr<void> hook;
    std::vector<std::shared_ptr<void>> kept_admob_ads;
};

TEST_F(AdOverlayTest, EveryFullScreenAdIsCoveredByANamedOverlayThatCountsDownAndClosesIt) {
    struct Case {
        AdNetwork network;
        AdFormat format;
        const char* title;
        const char* countdown_after_2s;
    };
    const Case cases[] = {
        {AdNetwork::Applovin, AdFormat::Interstitial, "AppLovin interstitial — Quarry Ads", "Ad ends in 3 s"},
        {AdNetwork::Applovin, AdFormat::Rewarded, "AppLovin rewarded — Quarry Ads", "Reward in 3 s"},
        {AdNetwork::Applovin, AdFormat::AppOpen, "AppLovin app-open — Quarry Ads", "Ad ends in 3 s"},
        {AdNetwork::Admob, AdFormat::Interstitial, "AdMob interstitial — Quarry Ads", "Ad ends in 3 s"},
        {AdNetwork::Admob, AdFormat::AppOpen, "AdMob app-open — Quarry Ads", "Ad ends in 3 s"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_FALSE(active("AdOverlay"));
        show(c.network, c.format);
        ASSERT_TRUE(active("AdOverlay"));
        EXPECT_EQ(object("AdOverlay").get_component<engine::Canvas>()->sortingOrder, kOverlaySortingOrder);
        EXPECT_EQ(text("AdOverlay/Title"), c.title);
        step(0.5);
        // Only the ending is fixed here, together with the later check that the text has changed
        // by the two-second mark.
        EXPECT_EQ(text("AdOverlay/Countdown").back(), 's');
        const std::string half_second = text("AdOverlay/Countdown");
        // With the half second before it this makes 2 s on screen, leaving 3 of the 5.
        step(1.5);
        EXPECT_EQ(text("AdOverlay/Countdown"), c.countdown_after_2s);
        EXPECT_NE(half_second, c.countdown_after_2s);

        ASSERT_TRUE(press("AdOverlay/Close"));
        // No step lies between the press and these checks: closing must take the overlay down at
        // once. The half second afterwards lets the engine run on before the next case starts from
        // a hidden overlay.
        EXPECT_FALSE(ads->stage().full_screen_showing());
        EXPECT_FALSE(active("AdOverlay"));
        step(0.5);
    }
}

TEST_F(AdOverlayTest, TheNetworksOwnDemandIsNotNamedTwiceAndTheBodyHasNoHoverLook) {
    struct Case {
        AdNetwork network;
        AdFormat format;
        const char* filler;
        const char* title;
    };
    const Case cases[] = {
        {AdNetwork::Admob, AdFormat::AppOpen, "AdMob Network", "AdMob app-open"},
        {AdNetwork::Applovin, AdFormat::AppOpen, "AppLovin", "AppLovin app-open"},
        {AdNetwork::Applovin, AdFormat::Interstitial, "Brickbid Exchange", "AppLovin interstitial — Brickbid Exchange"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        // Set before show(), which also does the loading, so the new filler is the one this ad
        // gets.
        ads->behaviour(c.network, c.format).fillers = {{c.filler, 1}};
        show(c.network, c.format);
        // A title is normally network and format, a dash and the filler. When the filler is the
        // network's own demand, the dash and the name are left out.
        EXPECT_EQ(text("AdOverlay/Title"), c.title);
        // The renderer lights the image of the button under the pointer: the body's button has
        // none, the dark backdrop beneath it is no button.
        EXPECT_EQ(object("AdOverlay/Body").get_component<engine::Image>(), nullptr);
        EXPECT_EQ(object("AdOverlay/Backdrop").get_component<engine::Button>(), nullptr);
        EXPECT_TRUE(object("AdOverlay/Backdrop").get_component<engine::Image>()->enabled());
        ASSERT_TRUE(press("AdOverlay/Close"));
        step(0.5);
    }
}

TEST_F(AdOverlayTest, CountdownFollowsEngineTimeToTheEndWhereTheAdClosesItself) {
    show(AdNetwork::Applovin, AdFormat::Interstitial);
    std::vector<std::string> seen;
    for (int second = 0; second < 5; ++second) {
        // Read before each step, so the samples fall at 0, 1, 2, 3 and 4 s and run from 5 down to
        // 1.
        seen.push_back(text("AdOverlay/Countdown"));
        step(1);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"Ad ends in 5 s", "Ad ends in 4 s", "Ad ends in 3 s", "Ad ends in 2 s",
                                              "Ad ends in 1 s"}));
    // The loop ends right at the 5 s view time; a few more frames carry the ad past it, and it
    // closes with no press.
    step(0.1);
    EXPECT_FALSE(ads->stage().full_screen_showing());
    EXPECT_FALSE(active("AdOverlay"));
}

TEST_F(AdOverlayTest, TheCloseButtonGrantsARewardOnlyOnceTheViewTimeHasPassed) {
    struct Case {
        double watched;
        const char* countdown;
        int rewards;
    };
    const Case cases[] = {{2, "Reward in 3 s", 0}, {5.5, "Reward earned", 1}};
    // With self-closing on, the second case would lose its overlay at 5 s, before the Close button
    // could be pressed at 5.5 s.
    ads->stage().self_close = false;
    int rewards = 0;
    ads->applovin().events().rewarded.on_received_reward.subscribe(
        [&](const std::string&, const applovin::Reward&, const applovin::AdInfo&) { ++rewards; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.countdown);
        rewards = 0;
        show(AdNetwork::Applovin, AdFormat::Rewarded);
        step(c.watched);
        EXPECT_EQ(text("AdOverlay/Countdown"), c.countdown);
        ASSERT_TRUE(press("AdOverlay/Close"));
        // The count is read only after these frames, which give the reward event time to arrive.
        step(0.5);
        EXPECT_EQ(rewards, c.rewards);
        EXPECT_FALSE(active("AdOverlay"));
    }
}

TEST_F(AdOverlayTest, PressingTheBodyClicksTheAdAndTheTopAdOfAStackIsTheOneDrawn) {
    int clicks = 0;
    ads->applovin().events().interstitial.on_clicked.subscribe([&](const std::string&, const applovin::AdInfo&) { ++clicks; });
    show(AdNetwork::Applovin, AdFormat::Interstitial);
    ASSERT_TRUE(press("AdOverlay/Body"));
    // The click event is counted after a few frames, not straight after the press.
    step(0.1);
    EXPECT_EQ(clicks, 1);

    show(AdNetwork::Admob, AdFormat::AppOpen);
    EXPECT_EQ(text("AdOverlay/Title"), "AdMob app-open — Quarry Ads");
    ASSERT_TRUE(press("AdOverlay/Close"));
    // Closing the upper ad removes only that one; the overlay stays up and is retitled for the ad
    // beneath without a step.
    EXPECT_TRUE(active("AdOverlay"));
    EXPECT_EQ(text("AdOverlay/Title"), "AppLovin interstitial — Quarry Ads");
    // The interstitial was first shown about 1.2 s earlier, which would read 4 s if its countdown
    // had run on while covered.
    EXPECT_EQ(text("AdOverlay/Countdown"), "Ad ends in 5 s");   // on top again from now
    ASSERT_TRUE(press("AdOverlay/Close"));
    EXPECT_FALSE(active("AdOverlay"));
}

// Where a shown view sits: anchors and pivot at its position, its size in reference pixels.
struct Placement {
    engine::Vector2 anchor_min, anchor_max, pivot, size;
};

// The path must exist, as the lookup is not checked; callers assert that the view is there first.
Placement placement(const std::string& path) {
    const auto* rect = engine::find_object(path)->get_component<engine::RectTransform>();
    return {rect->anchorMin, rect->anchorMax, rect->pivot, rect->sizeDelta};
}

// Compares field by field, so a failure tells which of the four is off.
void expect_placement(const Placement& seen, const Placement& expected) {
    EXPECT_EQ(seen.anchor_min, expected.anchor_min);
    EXPECT_EQ(seen.anchor_max, expected.anchor_max);
    EXPECT_EQ(seen.pivot, expected.pivot);
    EXPECT_EQ(seen.size, expected.size);
}

TEST_F(AdOverlayTest, AppLovinViewsSitAtTheirPositionCodesWhileShown) {
    using P = applovin::AdViewPosition;
    struct Case {
        AdFormat format;
        P position;
        const char* path;
        Placement expected;
        const char* label;
    };
    // Anchors and pivot share one point, which sets the view flush against its edge or corner: (0,
    // 1) for both puts its top left corner in the canvas's. The last two rows use the same unit,
    // so creating it again must move it.
    const Case cases[] = {
        {AdFormat::Banner, P::BottomCenter, "AdBanners/AppLovinBanner", {{0.5f, 0}, {0.5f, 0}, {0.5f, 0}, {640, 100}},
         "AppLovin banner — Quarry Ads"},
        {AdFormat::Banner2, P::TopLeft, "AdBanners/AppLovinBanner2", {{0, 1}, {0, 1}, {0, 1}, {640, 100}},
         "AppLovin banner 2 — Quarry Ads"},
        {AdFormat::Mrec, P::Centered, "AdBanners/AppLovinMRec", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {600, 500}},
         "AppLovin medium rectangle — Quarry Ads"},
        {AdFormat::Mrec, P::CenterRight, "AdBanners/AppLovinMRec", {{1, 0.5f}, {1, 0.5f}, {1, 0.5f}, {600, 500}},
         "AppLovin medium rectangle — Quarry Ads"},
    };
    SandboxAppLovin& max = ads->applovin();
    // Both banner kinds go through create_banner, so the sandbox must be told beforehand that this
    // unit is the second kind.
    max.set_unit_format("banner2", AdFormat::Banner2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const std::string unit = c.format == AdFormat::Mrec ? "mrec" : c.format == AdFormat::Banner2 ? "banner2" : "banner";
        if (c.format == AdFormat::Mrec) max.create_mrec(unit, static_cast<int>(c.position));
        else max.create_banner(unit, static_cast<int>(c.position));
        // No separate load call is needed: creating the view starts the fill, and the view then
        // stays hidden until it is shown.
        step(1.1);
        EXPECT_FALSE(active(c.path));   // loaded but not shown yet
        if (c.format == AdFormat::Mrec) max.show_mrec(unit);
        else max.show_banner(unit);
        ASSERT_TRUE(active(c.path));
        expect_placement(placement(c.path), c.expected);
        EXPECT_EQ(text(std::string(c.path) + "/Label"), c.label);
        if (c.format == AdFormat::Mrec) max.hide_mrec(unit);
        else max.hide_banner(unit);
        EXPECT_FALSE(active(c.path));
    }
    // A lower order draws first, so a full-screen ad covers the banners.
    EXPECT_LT(object("AdBanners").get_component<engine::Canvas>()->sortingOrder, kOverlaySortingOrder);
}

TEST_F(AdOverlayTest, AppLovinBannerFollowsItsPositionUpdates) {
    SandboxAppLovin& max = ads->applovin();
    max.create_banner("banner", static_cast<int>(applovin::AdViewPosition::BottomCenter));
    // Asked for before the fill, so the banner has to appear by itself once the ad arrives.
    max.show_banner("banner");
    step(1.1);
    ASSERT_TRUE(active("AdBanners/AppLovinBanner"));
    // The new position is checked without a step, so the update must move the view at once.
    max.update_banner_position("banner", static_cast<int>(applovin::AdViewPosition::TopRight));
    expect_placement(placement("AdBanners/AppLovinBanner"), {{1, 1}, {1, 1}, {1, 1}, {640, 100}});
}

TEST_F(AdOverlayTest, AppLovinBannerTakesTheWidthAdaptiveModeAndBackgroundTheGameSets) {
    struct Case {
        const char* name;
        float width;          // 0: not set
        const char* adaptive;
        bool black;
        Placement view;
        engine::Vector2 creative;
    };
    const engine::Vector2 top = {0.5f, 1};
    // Two reference pixels make one dp: 300 dp gives 600. In the adaptive row the anchors span the
    // full width and the size adds 0 to it, while the creative keeps its 640 x 100.
    const Case cases[] = {
        {"as created", 0, nullptr, false, {top, top, top, {640, 100}}, {640, 100}},
        {"300 dp wide", 300, "false", false, {top, top, top, {600, 100}}, {600, 100}},
        {"adaptive on black", 0, "true", true, {{0, 1}, {1, 1}, top, {0, 100}}, {640, 100}},
    };
    SandboxAppLovin& max = ads->applovin();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same unit is created anew for each case, and the third expects a 640 wide creative
        // although the second had set 300 dp.
        max.create_banner("banner", static_cast<int>(applovin::AdViewPosition::TopCenter));
        if (c.adaptive) max.set_banner_extra_parameter("banner", "adaptive_banner", c.adaptive);
        if (c.black) max.set_banner_background_color("banner", applovin::Color{0, 0, 0, 1});
        if (c.width > 0) max.set_banner_width("banner", c.width);
        max.show_banner("banner");
        step(1.1);
        ASSERT_TRUE(active("AdBanners/AppLovinBanner"));
        expect_placement(placement("AdBanners/AppLovinBanner"), c.view);
        ASSERT_NE(engine::find_object("AdBanners/AppLovinBanner/Creative"), nullptr);
        EXPECT_EQ(placement("AdBanners/AppLovinBanner/Creative").size, c.creative);
        const engine::Color behind = object("AdBanners/AppLovinBanner").get_component<engine::Image>()->color;
        const engine::Color creative = object("AdBanners/AppLovinBanner/Creative").get_component<engine::Image>()->color;
        // Without a background colour the view matches its creative; with one, only the area
        // behind takes it and the creative keeps its own.
        if (c.black) EXPECT_EQ(behind, (engine::Color{0, 0, 0, 1}));
        else EXPECT_EQ(behind, creative);
        EXPECT_NE(creative, (engine::Color{0, 0, 0, 1}));
    }
}

TEST_F(AdOverlayTest, AdMobBannerSitsAtItsAnchorUntilHiddenOrDestroyed) {
    struct Case {
        admob::AdSize size;
        admob::AdPosition anchor;
        Placement expected;
    };
    // Full-width sizes stretch between the left and right anchors and add 0 to the width. The
    // pivot still follows the requested position, (0, 0) for BottomLeft, though the view spans the
    // whole edge.
    const Case cases[] = {
        {admob::AdSize::banner(), admob::AdPosition::Bottom, {{0.5f, 0}, {0.5f, 0}, {0.5f, 0}, {640, 100}}},
        {admob::AdSize::banner(), admob::AdPosition::TopRight, {{1, 1}, {1, 1}, {1, 1}, {640, 100}}},
        {admob::AdSize::smart_banner(), admob::AdPosition::Top, {{0, 1}, {1, 1}, {0.5f, 1}, {0, 100}}},
        {admob::AdSize::anchored_adaptive_current_orientation(admob::AdSize::kFullWidth), admob::AdPosition::BottomLeft,
         {{0, 0}, {1, 0}, {0, 0}, {0, 100}}},
    };
    for (const Case& c : cases) {
        auto view = ads->admob().create_banner_view("banner", c.size, static_cast<int>(c.anchor));
        view->load({});
        EXPECT_FALSE(active("AdBanners/AdMobBanner"));   // nothing to draw before the fill
        step(1.1);
        // Unlike the AppLovin views, this one appears as soon as it is filled, with no call to
        // show().
        ASSERT_TRUE(active("AdBanners/AdMobBanner"));
        expect_placement(placement("AdBanners/AdMobBanner"), c.expected);
        EXPECT_EQ(text("AdBanners/AdMobBanner/Label"), "AdMob banner — Quarry Ads");
        view->hide();
        EXPECT_FALSE(active("AdBanners/AdMobBanner"));
        view->show();
        EXPECT_TRUE(active("AdBanners/AdMobBanner"));
        // The next case draws at the same path and expects nothing there before its own fill, so
        // this view has to go first.
        view->destroy();
        EXPECT_FALSE(active("AdBanners/AdMobBanner"));
    }
}

TEST_F(AdOverlayTest, TheViewsGoWithTheSandbox) {
    show(AdNetwork::Applovin, AdFormat::Interstitial);
    ads->applovin().create_banner("banner", 7);
    ads->applovin().show_banner("banner");
    // Lets the banner fill while the 5 s interstitial is still up, so both roots exist when the
    // sandbox is taken away.
    step(1.1);
    ASSERT_TRUE(engine::find_object("AdOverlay") && engine::find_object("AdBanners"));
    // The hook goes first, because its callback would otherwise use the sandbox after it is gone
    // in the step below.
    hook.reset();
    ads.reset();
    // Engine objects are removed at the end of a frame, so one more frame must run before the
    // lookups come back empty.
    step(kFrame);
    EXPECT_EQ(engine::find_object("AdOverlay"), nullptr);
    EXPECT_EQ(engine::find_object("AdBanners"), nullptr);
}

}  // namespace
