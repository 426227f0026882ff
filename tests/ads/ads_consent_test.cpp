// Consent before ads: the networks hear the consent the player gave, and no full-screen ad
// covers the consent notice.
#include <gtest/gtest.h>

#include "ads_fixture.h"
#include "app/ads_consent_first_controller.h"
#include "platform/ad_consent.h"

namespace ads_test {
namespace {

using AdsConsentTest = AdsFixture;

// Consent has to be the first call AppLovin receives, so the test looks at the front of the call
// list and not just for its presence.
TEST_F(AdsConsentTest, AppLovinHearsTheStoredConsent) {
    for (int stored : {0, 1}) {
        // Set in every pass and before the manager exists, because SetUp stores the answer 1 each
        // time.
        engine::settings().set_int("ConsentAd", stored);
        create_manager();
        lovin->calls.clear();
        manager->InitializeMaxlovin();
        ASSERT_FALSE(lovin->calls.empty());
        EXPECT_EQ(lovin->calls.front(), stored ? "consent true" : "consent false");
        // Gives the next value a new runtime, log and fakes; the framework's own TearDown closes
        // the last pair.
        TearDown();
        SetUp();
    }
}

TEST_F(AdsConsentTest, OkOnTheNoticeTellsAppLovinAndLiftsTheHold) {
    engine::settings().set_int("ConsentAd", 0);
    engine::GameObject* screen = runtime->create_root("Consent");
    screen->set_active(false);
    auto* consent = screen->add_component<AdsConsentFirstController>();
    screen->set_active(true);
    step();
    EXPECT_TRUE(ad_consent::notice_showing());
    // Forgets the earlier calls, so the comparison below sees the button's alone.
    lovin->calls.clear();
    consent->Okbutton();
    EXPECT_EQ(lovin->calls, std::vector<std::string>{"consent true"});
    EXPECT_FALSE(ad_consent::notice_showing());
    EXPECT_EQ(engine::settings().get_int("ConsentAd"), 1);
}

TEST_F(AdsConsentTest, NoFullScreenAdWhileTheNoticeIsUp) {
    create_manager();
    // The ads are switched on and ready, which leaves the notice as the reason for the hold.
    holder->AdAppopen = holder->AdInter = true;
    lovin->ready = {"lovin-appopen", "lovin-inter", "lovin-rewarded"};
    ad_consent::set_notice_showing(true);
    std::size_t from = mark();
    manager->ShowAppOpen();
    manager->ShowInterstitial();
    manager->ShowRewardedVideo(Ads_Manager::RewardUserDelegate([] {}));
    EXPECT_EQ(lines(from), std::vector<std::string>(3, "Full-screen ad held: the consent notice is on screen"));
    // rfind with position 0 matches only at the start, so this counts the calls that begin with
    // "show_".
    EXPECT_EQ(std::count_if(lovin->calls.begin(), lovin->calls.end(), [](auto& c) { return c.rfind("show_", 0) == 0; }), 0);

    ad_consent::set_notice_showing(false);
    manager->ShowAppOpen();
    EXPECT_EQ(lovin->calls.back(), "show_app_open lovin-appopen");
}

// A scene started directly asks no question: until it has been answered, no full-screen ad
// shows; a device the launch screen does not ask (iOS) waits for nothing.
TEST_F(AdsConsentTest, NoFullScreenAdBeforeTheQuestionIsAnswered) {
    // Takes back the answer the fixture stored: no notice is up, yet the question is open.
    engine::settings().set_int("ConsentAd", 0);
    create_manager();
    holder->AdAppopen = holder->AdInter = true;
    lovin->ready = {"lovin-appopen", "lovin-inter"};
    std::size_t from = mark();
    manager->ShowAppOpen();
    manager->ShowInterstitial();
    EXPECT_EQ(lines(from), std::vector<std::string>(2, "Full-screen ad held: the consent question has not been answered"));
    EXPECT_TRUE(manager->full_screen_on_screen().empty());

    // ConsentAd is still 0 here; marking the question as not asked is enough to let the same call
    // through.
    ad_consent::set_question_not_asked(true);
    manager->ShowAppOpen();
    EXPECT_EQ(lovin->calls.back(), "show_app_open lovin-appopen");
}

}  // namespace
}  // namespace ads_test
