// The trigger components on a small test scene, with the manager and holder surviving from
// before the scene load.
#include "ads/ad_triggers.h"
#include "ads_fixture.h"

namespace ads_test {
namespace {

class AdTriggersTest : public AdsFixture {
protected:
    void SetUp() override {
        // Set before the base SetUp, so the path is in place while that runs.
        assets_dir = BRICKYARD_TESTS_DIR "/ads/assets";
        AdsFixture::SetUp();
        create_manager();
        // The common starting point: interstitials on, no app-open ad ahead of them. Each test
        // then changes the flags it is about.
        holder->AdInter = true;
        holder->OpenAdBeforeInter = false;
        runtime->set_build_list({"test_ad_triggers"});
        runtime->load_scene_now(0);
        step();
    }

    // The result of the lookup is dereferenced unchecked, so the path must exist in the test
    // scene.
    engine::GameObject& object(const char* path) { return *runtime->find_path(path); }

    // Switching off first makes the second call a real activation even if the object was already
    // active, and the triggers act on being enabled.
    void show(const char* path) {
        object(path).set_active(false);
        object(path).set_active(true);
    }
};

TEST_F(AdTriggersTest, MenuSlotsWinOverGamePanelsInTableOrder) {
    struct Case {
        bool second_menu, second_menu_admob, exit;
        std::size_t applovin_calls, admob_calls;
    };
    const Case cases[] = {
        {false, false, true, 1, 0},   // slot two off: the exit panel row shows through AppLovin
        {true, false, true, 1, 0},    // slot two on: one general show, not two
        {true, true, true, 0, 1},     // slot two through AdMob: no AppLovin attempt
        {false, false, false, 0, 0},
    };
    // AdMob is ready in every case, so a row with no AdMob call comes from the flags and not from
    // a missing ad.
    admob_ready();
    for (const Case& c : cases) {
        holder->SecondMenuAd = c.second_menu;
        holder->SecondMenuAdAdmob = c.second_menu_admob;
        holder->IsExitAds = c.exit;
        // The log keeps the lines of earlier cases, so each case compares counts from before and
        // after. If the first row leaves one AppLovin line, the second must bring it to two, a
        // difference of 1.
        const std::size_t applovin = log->count("Inters AppLovin Show Call");
        const std::size_t admob = log->count("GG >> Admob:iad:ShowCall");
        show("MenuSlotTwoAndExit");
        EXPECT_EQ(log->count("Inters AppLovin Show Call") - applovin, c.applovin_calls);
        EXPECT_EQ(log->count("GG >> Admob:iad:ShowCall") - admob, c.admob_calls);
    }
}

TEST_F(AdTriggersTest, IntroSlotThroughAdmobMakesNoAppLovinAttempt) {
    admob_ready();
    holder->FirstGameIntroAd = holder->FirstGameIntroAdAdmob = true;
    show("IntroSlotOne");
    EXPECT_EQ(log->count("GG >> Admob:iad:ShowCall"), 1u);
    EXPECT_EQ(log->count("Inters AppLovin Show Call"), 0u);
}

TEST_F(AdTriggersTest, AdBreakShowsNoticeThenInterstitial) {
    holder->GamePlayAdTime = 0;
    object("AdBreak").set_active(true);
    step();   // the timer runs out at once
    step();   // the break waits one frame, then shows its notice
    EXPECT_TRUE(object("AdBreak/Notice").active_self());
    // The two runs bracket the notice time: no ad after 2.1 seconds, the ad and a closed notice by
    // 2.3.
    run_for(2.1);
    EXPECT_EQ(log->count("Inters AppLovin Show Call"), 0u);
    run_for(0.2);
    EXPECT_EQ(log->count("Inters AppLovin Show Call"), 1u);
    EXPECT_FALSE(object("AdBreak/Notice").active_self());
}

TEST_F(AdTriggersTest, AdBreakWhileAFullScreenAdIsOnScreenIsDropped) {
    applovin_ready();
    lovin->ready.insert("lovin-inter");
    manager->ShowInterstitial();   // on screen until its hidden event
    holder->GamePlayAdTime = 0;
    object("AdBreak").set_active(true);
    run_for(2.5);
    EXPECT_EQ(log->count("Ad break dropped: a full-screen ad is on screen"), 1u);
    // This one call is the ShowInterstitial above; the dropped break added none.
    EXPECT_EQ(log->count("Inters AppLovin Show Call"), 1u);
    lovin->events().interstitial.on_hidden.raise("lovin-inter", applovin::AdInfo{});
    // The fake takes a unit out of `ready` when it is shown, so it must be put back before another
    // show can succeed.
    lovin->ready.insert("lovin-inter");
    run_for(2.5);
    EXPECT_EQ(log->count("Inters AppLovin Show Call"), 2u);
}

TEST_F(AdTriggersTest, OpenPausePanelCancelsTheBreak) {
    holder->GamePlayAdTime = 30;
    object("PausePanel").set_active(true);
    object("AdBreak").set_active(true);
    auto* ad_break = object("AdBreak").get_component<adCheck>();
    // Shortened by hand so the break falls due at once, while the holder's 30 seconds remain the
    // value the timer restarts from.
    ad_break->timer = 0.01f;
    step();
    step();
    EXPECT_FALSE(object("AdBreak/Notice").active_self());
    EXPECT_FALSE(ad_break->ad_break_pending());
    EXPECT_NEAR(ad_break->timer, 30, 0.1);   // counting again from "GamePlayAdTime"
    // Longer than the notice time, so a break that was still alive would have shown its ad by now.
    run_for(3);
    EXPECT_EQ(log->count("Inters AppLovin Show Call"), 0u);
}

TEST_F(AdTriggersTest, OfflineBreakWaitsForAdCheck) {
    holder->GamePlayAdTime = 0;
    object("AdBreak").set_active(true);
    auto* ad_break = object("AdBreak").get_component<adCheck>();
    set_online(false);
    step();
    run_for(3);
    // The break has come due but is kept pending, with no notice, for as long as the device is
    // offline.
    EXPECT_TRUE(ad_break->ad_break_pending());
    EXPECT_FALSE(object("AdBreak/Notice").active_self());
    set_online(true);
    // This call takes the waiting break up again; the 2.5 seconds that follow cover its notice
    // time.
    ad_break->AdCheck();
    run_for(2.5);
    EXPECT_EQ(log->count("Inters AppLovin Show Call"), 1u);
}

TEST_F(AdTriggersTest, MediumRectangleShowsOnlyWhenEnabledAfterItsLoad) {
    holder->AdMrec = true;
    applovin_ready();
    show("MrecPanel");
    EXPECT_EQ(log->count("Show MRec AppLovin"), 0u);
    lovin->events().mrec.on_loaded.raise("lovin-mrec", applovin::AdInfo{});
    // The load event alone shows nothing, even though the panel is active; it takes the next
    // activation.
    EXPECT_EQ(log->count("Show MRec AppLovin"), 0u);
    show("MrecPanel");
    EXPECT_EQ(log->count("Show MRec AppLovin"), 1u);
    object("MrecPanel").set_active(false);
    // The second show() and the line above each switch off an active panel, which makes two hides.
    // The first show() may add one more, hence the lower bound.
    EXPECT_GE(log->count("Hide MRec AppLovin"), 2u);
}

TEST_F(AdTriggersTest, AdLabelFollowsItsRemoteKey) {
    holder->IsShowAdtext = false;
    object("AdLabel").set_active(true);
    EXPECT_FALSE(object("AdLabel").active_self());
    holder->IsShowAdtext = true;
    // The label switched itself off when its key was false, so this is a fresh activation that
    // reads the key again.
    object("AdLabel").set_active(true);
    EXPECT_TRUE(object("AdLabel").active_self());
}

}  // namespace
}  // namespace ads_test
