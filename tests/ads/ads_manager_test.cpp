// The broker against scripted SDKs: start-up orders, the memory gate, back-off timing, the
// app-open spacing and expiry, and the reward paths.
#include "ads_fixture.h"

namespace ads_test {
namespace {

using Lines = std::vector<std::string>;

class AdsManagerTest : public AdsFixture {};

// The limit itself is shut out: 1024 still means no ads and 1025 is the first amount that allows
// them. The sleep timeout is expected to be the same on both sides of the gate.
TEST_F(AdsManagerTest, MemoryGateOpensAbove1024) {
    const std::pair<int, const char*> cases[] = {
        {1024, "GG >> System Memory is less than or equal to 1024, Not Showing Ads"},
        {1025, "GG >> System Memory is greater than 1024, Showing Ads"},
    };
    for (auto [memory, line] : cases) {
        // The gate's line is written while the manager is being created, so each case needs a new
        // game; the first pass discards the one the framework has just set up.
        TearDown();
        SetUp();
        const std::size_t from = mark();
        create_manager(memory);
        // The whole log of the creation is compared, so an extra line fails the case as well as a
        // wrong one.
        EXPECT_EQ(lines(from), Lines{line});
        EXPECT_EQ(Ads_Manager::adsStatus(), memory > 1024 ? AdType::Ads : AdType::NoAds);
        EXPECT_EQ(app->sleep_timeout(), engine::kSleepNever);
    }
}

TEST_F(AdsManagerTest, SecondManagerDestroysItselfAndKeepsTheFirst) {
    Ads_Manager& first = create_manager();
    engine::GameObject* second_object = runtime->create_root("Duplicate");
    second_object->add_component<Ads_Manager>();
    // The duplicate is gone from the scene only after a frame, so the runtime is stepped before
    // looking for it.
    step();
    EXPECT_EQ(Ads_Manager::instance().get(), &first);
    EXPECT_EQ(runtime->find_path("Duplicate"), nullptr);
}

TEST_F(AdsManagerTest, BannerAnchorTableAndOutOfRangePosition) {
    create_manager();
    const std::pair<BannerPos, int> table[] = {{BannerPos::Top, 0}, {BannerPos::TopLeft, 2}, {BannerPos::TopRight, 3},
                                               {BannerPos::Bottom, 1}, {BannerPos::BottomLeft, 4}, {BannerPos::BottomRight, 5}};
    for (auto [pos, code] : table) {
        manager->SetBannerPos(pos);
        EXPECT_EQ(manager->admob_banner_anchor(), code);
    }
    // The last entry of the table, BottomRight, has just set 5; a position outside the table must
    // still read 5 afterwards.
    manager->SetBannerPos(static_cast<BannerPos>(7));
    EXPECT_EQ(manager->admob_banner_anchor(), 5);
}

// A ready mediation adapter is not enough: the GADMobileAds entry decides, and here it reports
// NotReady. The interstitial is switched on in both the manager and the holder, so the missing
// load is not the work of a switch.
TEST_F(AdsManagerTest, OnlyTheAdmobAdapterMarksAdmobReady) {
    create_manager();
    manager->isAdmobInter = true;
    holder->AdInter = true;
    manager->InitializeAdmob();
    const std::size_t from = mark();
    mobile->init_done({{{"Mediation.Pangle", {admob::AdapterState::Ready, "ok", 0}},
                        {"GADMobileAds", {admob::AdapterState::NotReady, "Timeout", 0}}}});
    // The line for an adapter that is not ready leads with its description, here "Timeout", and
    // gives the name at the end; the line for a ready one leads with the name.
    EXPECT_EQ(lines(from), (Lines{"GG >> Admob:Initialized", "GG >> Adapter: Mediation.Pangle is initialized.",
                                  "GG >> Adapter: Timeout not ready.Name=GADMobileAds"}));
    EXPECT_FALSE(manager->admob_initialized());
    EXPECT_TRUE(mobile->interstitial_loads.empty());
}

TEST_F(AdsManagerTest, AdmobReadyIssuesItsLoadsInOrder) {
    create_manager();
    manager->isAdmobBanner = manager->isAdmobAppOpen = manager->isAdmobInter = true;
    holder->AdBanner = holder->AdInter = holder->AdAppopen = true;
    // Slot 2 off and slot 3 on, together with slot 1, make the two app-open loads expected below.
    holder->AppOpenAd2 = false;
    holder->AppOpenAd3 = true;
    const std::size_t from = mark();
    admob_ready();
    // Consent has to go out before the first load. The two app-open lines read the same, so they
    // tell the number of loads but not the slots.
    EXPECT_EQ(lines(from), (Lines{"GG >> Admob:Initialized", "GG >> Adapter: GADMobileAds is initialized.",
                                  "GG >> Admob consent is send", "......Load calls", "GG >> Admob:smallBanner:LoadRequest",
                                  "GG >> Admob: AppOpen Ad : LoadRequest", "GG >> Admob: AppOpen Ad : LoadRequest",
                                  "GG >> Admob: inter ad :LoadRequest"}));
    EXPECT_EQ(mobile->banners.size(), 1u);
    EXPECT_EQ(mobile->app_open_loads.size(), 2u);
    EXPECT_EQ(mobile->interstitial_loads.size(), 1u);
}

TEST_F(AdsManagerTest, AppLovinStartUpOrderOnlineAndOffline) {
    create_manager();
    holder->AdBanner = holder->AdBanner2 = holder->AdMrec = holder->AdInter = holder->AdAppopen = true;
    manager->isDoubleBannerBanner = true;
    std::size_t from = mark();
    applovin_ready();
    // Each format is set up and loaded before the next begins, and the rewarded one comes last. It
    // is there although no switch of the holder was set for it.
    EXPECT_EQ(lines(from), (Lines{"Initial Max AppLovin", "InitSuccess", "Initialized Banner", "Initialized Banner2",
                                  "Initial AppOpen AppLovin", "Load AppOpen AppLovin", "Initial MRec AppLovin",
                                  "Initial Inters AppLovin", "Load Inters AppLovin", "Initial Reward AppLovin",
                                  "Load Reward AppLovin"}));

    // The offline half needs a broker that has not started AppLovin yet, hence a new game. Its
    // holder is new as well, so the switches are set again.
    TearDown();
    SetUp();
    create_manager();
    holder->AdBanner = holder->AdMrec = holder->AdInter = holder->AdAppopen = true;
    set_online(false);
    from = mark();
    applovin_ready();
    EXPECT_EQ(lines(from), (Lines{"Initial Max AppLovin", "InitSuccess"}));
    // Offline the start-up stops before the formats: nothing has even subscribed to the reward
    // event.
    EXPECT_EQ(lovin->events().rewarded.on_received_reward.size(), 0u);
}

TEST_F(AdsManagerTest, AdmobBannerChoiceSkipsBothAppLovinBanners) {
    create_manager();
    holder->AdBanner = holder->AdBanner2 = true;
    // The manager's choice of AdMob outweighs the holder's two AppLovin switches, which stay on to
    // prove it.
    manager->isAdmobBanner = true;
    manager->isDoubleBannerBanner = true;
    applovin_ready();
    EXPECT_EQ(lovin->count("create_banner"), 0u);
}

// The adaptive switch overrides the position set on the manager: the banner is created with 1, the
// top centre, although BottomCenter was asked for. The second banner is not created at all, even
// with both its switches on.
TEST_F(AdsManagerTest, AdaptiveBannerIsTopCentreAndNeverMoves) {
    create_manager();
    holder->AdBanner = holder->AdBanner2 = true;
    holder->AdBannerAdaptive = true;
    manager->_BannerPosition = applovin::AdViewPosition::BottomCenter;
    manager->isDoubleBannerBanner = true;
    applovin_ready();
    EXPECT_EQ(lovin->count("create_banner lovin-banner 1"), 1u);
    EXPECT_EQ(lovin->count("create_banner lovin-banner2"), 0u);
    const std::size_t from = mark();
    const int bottom_left = static_cast<int>(applovin::AdViewPosition::BottomLeft);
    EXPECT_TRUE(engine::call_handler(*manager, "ResetBannerPos", bottom_left));
    EXPECT_TRUE(engine::call_handler(*manager, "ResetBanner2Pos", bottom_left));
    // Both handlers accept the call and write nothing; that silence is how the test knows that the
    // banner was left alone.
    EXPECT_TRUE(lines(from).empty());
}

TEST_F(AdsManagerTest, EitherBannerUnitLoadingMarksBothSlots) {
    create_manager();
    holder->AdBanner = holder->AdBanner2 = true;
    manager->isDoubleBannerBanner = true;
    applovin_ready();
    // One event serves both units and carries the unit's id. Raising it for the second alone must
    // set both flags, so a flag does not tell which unit has filled.
    lovin->events().banner.on_loaded.raise("lovin-banner2", applovin::AdInfo{});
    EXPECT_TRUE(manager->applovin_banner_loaded());
    EXPECT_TRUE(manager->applovin_banner2_loaded());
}

TEST_F(AdsManagerTest, AdmobBannerShowWithNewAnchorLogsInOrder) {
    create_manager();
    manager->isAdmobBanner = true;
    holder->AdBanner = true;
    admob_ready();
    const std::size_t from = mark();
    manager->LoadAdmobSmallBanner();   // a load is pending
    manager->ShowAdmobSmallBanner(BannerPos::BottomRight);
    // The first line belongs to the repeated load, which makes no new request because admob_ready
    // has already caused one. The other three belong to the show, which hides the old banner
    // before it displays.
    EXPECT_EQ(lines(from), (Lines{"GG >> Admob:smallBanner: No Request Generated", "GG >> Admob:smallBanner:ShowCall",
                                  "GG >> Admob:smallBanner:Hide Previous", "GG >> Admob:smallBanner:WillDisplay"}));
    // The latest banner is the one to look at after a change of anchor; 5 is the code of
    // BottomRight in the anchor table.
    EXPECT_EQ(mobile->banners.back()->anchor, 5);
}

TEST_F(AdsManagerTest, InterstitialLoadBackOffSeries) {
    create_manager();
    holder->AdInter = true;
    applovin_ready();
    const applovin::ErrorInfo no_fill{applovin::ErrorCode::NoFill, "no fill"};
    // The wait doubles with each failure in a row and stops growing at 64: the sixth and the
    // seventh failure wait equally long.
    const double expected[] = {2, 4, 8, 16, 32, 64, 64};
    for (double delay : expected) {
        const std::size_t loads = lovin->count("load_interstitial");
        lovin->events().interstitial.on_load_failed.raise("lovin-inter", no_fill);
        // The two runs bracket the moment the reload is due: for a wait of 4 s there is no load at
        // 3.9 s and exactly one at 4.1 s.
        run_for(delay - 0.1);
        EXPECT_EQ(lovin->count("load_interstitial"), loads) << "reloaded before " << delay << " s";
        run_for(0.2);
        EXPECT_EQ(lovin->count("load_interstitial"), loads + 1) << "no reload after " << delay << " s";
    }
    EXPECT_EQ(log->count("Interstitial failed to load with error code: NoFill"), 7u);
    lovin->events().interstitial.on_loaded.raise("lovin-inter", applovin::AdInfo{});
    // A fill ends the series and puts the attempt counter back to zero.
    EXPECT_EQ(manager->interstitial_retry_attempt(), 0);
}

TEST_F(AdsManagerTest, InterstitialDismissalPaysPendingRewardAndShowsNoAppOpen) {
    create_manager();
    holder->AdInter = holder->AdAppopen = holder->InGameAppOpen = true;
    // With the app-open before the interstitial turned off, the show below brings up the
    // interstitial itself.
    holder->OpenAdBeforeInter = false;
    applovin_ready();
    int grants = 0;
    // The owed reward lives in class-wide state: NotifyReward holds the callback and interReward
    // says that the next interstitial dismissal has to pay it.
    Ads_Manager::NotifyReward() = Ads_Manager::RewardUserDelegate([&] { ++grants; });
    Ads_Manager::interReward() = true;
    lovin->ready.insert("lovin-inter");
    lovin->ready.insert("lovin-appopen");
    // Time is frozen before the show so that the check after the dismissal can tell a restored 0
    // from a plain reset to 1.
    engine::set_time_scale(0);
    manager->ShowInterstitial();
    // The show marks the coming focus return as the ad's own; the dismissal has to take the mark
    // away again.
    EXPECT_TRUE(Ads_Manager::OppenApp_Not_Shown());
    const std::size_t from = mark();
    lovin->events().interstitial.on_hidden.raise("lovin-inter", applovin::AdInfo{});
    // The close of an ad gives the player the game back: no app-open follows it.
    EXPECT_EQ(lines(from), (Lines{"Give Reward On Inter Dismissed", "Interstitial dismissed", "Load Inters AppLovin"}));
    EXPECT_EQ(grants, 1);
    EXPECT_FALSE(Ads_Manager::interReward());
    // The game had frozen time when the ad took the screen: the dismissal gives that back.
    EXPECT_EQ(engine::time_scale(), 0.0f);
    EXPECT_FALSE(Ads_Manager::OppenApp_Not_Shown());
    EXPECT_TRUE(manager->full_screen_on_screen().empty());
    EXPECT_EQ(lovin->count("show_app_open lovin-appopen"), 0u);
}

TEST_F(AdsManagerTest, InterstitialDismissalSaysRewardOnlyWhenOneIsPaid) {
    create_manager();
    applovin_ready();
    struct Case {
        const char* name;
        bool stored, spent;
        std::size_t lines;
    };
    // A spent callback is one that was stored and has already been called. It has to count like an
    // empty one, so only the pending case writes the line and pays.
    const Case cases[] = {{"no callback", false, false, 0}, {"callback already spent", true, true, 0}, {"callback pending", true, false, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int grants = 0;
        Ads_Manager::NotifyReward() = c.stored ? Ads_Manager::RewardUserDelegate([&] { ++grants; }) : nullptr;
        if (c.spent) Ads_Manager::NotifyReward()();
        // Spending the callback above counted a grant; clearing it leaves only what the dismissal
        // pays.
        grants = 0;
        Ads_Manager::interReward() = true;
        const std::size_t from = mark();
        lovin->events().interstitial.on_hidden.raise("lovin-inter", applovin::AdInfo{});
        const auto seen = lines(from);
        EXPECT_EQ(static_cast<std::size_t>(std::count(seen.begin(), seen.end(), "Give Reward On Inter Dismissed")), c.lines);
        EXPECT_EQ(grants, static_cast<int>(c.lines));
        // The flag is used up in all three cases, paid or not, so it cannot carry over to a later
        // dismissal.
        EXPECT_FALSE(Ads_Manager::interReward());
    }
}

TEST_F(AdsManagerTest, PublicOperationsAreHandlersByName) {
    // Handlers are looked up by string, so a method that is renamed or no longer registered would
    // still compile and fail only when something calls it by name. The list pins the names down
    // exactly as they are spelled.
    const engine::TypeInfo* type = engine::Registry::global().find("Ads_Manager");
    ASSERT_NE(type, nullptr);
    for (const char* name : {"InitializeAdmob", "InitializeMaxlovin", "InitializeSmallBanner", "LoadSmallBanner",
                             "ShowSmallBanner", "HideSmallBanner", "ResetBannerPos", "InitializeSmallBanner2",
                             "LoadSmallBanner2", "ShowSmallBanner2", "HideSmallBanner2", "ResetBanner2Pos",
                             "InitializeMediumBanner", "LoadMediumBanner", "ShowMediumBanner", "HideMediumBanner",
                             "ResetMediumBannerPos", "LoadAdmobSmallBanner", "ShowAdmobSmallBanner", "HideAdmobSmallBanner",
                             "DestroyBannerAd", "SetBannerPos", "InitializeInterstitialAds", "LoadInterstitial",
                             "ShowInterstitial", "ShowAdmobInterstitial", "LoadAdmobInterstitial", "DestroyInterstitialAd",
                             "setTime1ForInterAds", "InitializeRewardedAds", "LoadRewardedVideo", "EnableNoAdLoaded",
                             "DisanleNoAd", "InitializeAppOppen", "LoadAppOpen", "ShowAppOpen", "ShowAppOpenAd2",
                             "ShowAppOpenAdBeforeInter", "LoadAdmobAppOpenAd", "LoadAdmobAppOpenAd2", "LoadAdmobAppOpenAd3",
                             "ShowAdmobAppOpenAd", "ShowAdmobAppOpenAd2", "ShowAdmobAppOpenAd3", "DestroyAppOpenAd",
                             "DestroyAppOpenAd2", "DestroyAppOpenAd3", "setTime1ForAds"})
        EXPECT_NE(type->handler(name), nullptr) << name;

    // A script reaches the medium rectangle's load through its name.
    create_manager();
    holder->AdMrec = true;
    // AppLovin has not reported its initialisation here, and the call by name still leads to the
    // creation of the rectangle.
    type->handler("LoadMediumBanner")->call(*manager, 0);
    EXPECT_EQ(lovin->count("create_mrec lovin-mrec"), 1u);
}

// Both networks are initialised and have full-screen ads loaded, so when a show does not happen in
// these tests it is the broker that held it back, not the want of an ad.
class OneFullScreenAdTest : public AdsFixture {
protected:
    // The base goes first: it makes the runtime, the holder and the fakes that the rest of this
    // set-up works on.
    void SetUp() override {
        AdsFixture::SetUp();
        create_manager();
        holder->AdInter = holder->AdAppopen = holder->InGameAppOpen = holder->ConvterMaxAdToAdmobAd = true;
        // Off here so that ShowInterstitial leads straight to an interstitial; the tests of the
        // app-open path turn it on themselves.
        holder->OpenAdBeforeInter = false;
        admob_ready();
        applovin_ready();
        manager->LoadAdmobInterstitial();
        // Answers the load requested just above. The returned fake counts its shows and can close
        // itself, which lets the tests play the network's part.
        admob_inter = mobile->fill_interstitial();
        lovin->events().app_open.on_loaded.raise("lovin-appopen", applovin::AdInfo{});   // the focus path is open
        lovin->ready = {"lovin-inter", "lovin-rewarded", "lovin-appopen"};
    }
    std::shared_ptr<FakeFullScreen> admob_inter;
};

TEST_F(OneFullScreenAdTest, ShowWhileAnotherIsOnScreenIsLoggedAndDropped) {
    manager->ShowInterstitial();
    ASSERT_EQ(manager->full_screen_on_screen(), std::vector<SlotId>{SlotId::AppLovinInterstitial});
    std::size_t from = mark();
    manager->ShowAdmobInterstitial();
    manager->ShowRewardedVideo(nullptr);
    manager->ShowAppOpen();
    EXPECT_EQ(lines(from), (Lines{"Full-screen ad on screen (AppLovin interstitial): ShowAdmobInterstitial dropped",
                                  "Full-screen ad on screen (AppLovin interstitial): ShowRewardedVideo dropped",
                                  "Full-screen ad on screen (AppLovin interstitial): ShowAppOpen dropped"}));
    EXPECT_EQ(admob_inter->shows, 0);
    EXPECT_EQ(lovin->count("show_rewarded"), 0u);

    // Once its close event has come the next show goes ahead.
    lovin->events().interstitial.on_hidden.raise("lovin-inter", applovin::AdInfo{});
    EXPECT_TRUE(manager->full_screen_on_screen().empty());
    // The earlier drop was final, not a delay: the count goes from 0 to 1 only through this new
    // request.
    manager->ShowAdmobInterstitial();
    EXPECT_EQ(admob_inter->shows, 1);
}

// Each request shows one full-screen ad at most: the first that shows drops the rest.
TEST_F(OneFullScreenAdTest, OneRequestShowsOneAd) {
    // The app-open that goes before the interstitial takes the screen, so the interstitial of the
    // same request finds it occupied and is dropped.
    holder->OpenAdBeforeInter = true;
    manager->ShowInterstitial();
    EXPECT_EQ(manager->full_screen_on_screen(), std::vector<SlotId>{SlotId::AppLovinAppOpen});
    EXPECT_EQ(log->count("Full-screen ad on screen (AppLovin app-open): ShowInterstitial dropped"), 1u);
    EXPECT_EQ(lovin->count("show_interstitial lovin-inter"), 0u);
}

// With the AppLovin interstitial not ready, the AdMob fallback is the same request: the app-open
// path before it runs once.
TEST_F(OneFullScreenAdTest, FallbackRunsTheAppOpenPathOnce) {
    holder->OpenAdBeforeInter = true;
    // Takes away both the AppLovin interstitial and its app-open, so the only ad this request can
    // end with is the AdMob one.
    lovin->ready = {"lovin-rewarded"};
    manager->ShowInterstitial();
    // A second line would mean that the fallback had entered the app-open path again.
    EXPECT_EQ(log->count("AppOpen AppLovin Show Call"), 1u);
    EXPECT_EQ(lovin->count("load_app_open lovin-appopen"), 2u);   // initialisation's, and this request's
    EXPECT_EQ(admob_inter->shows, 1);
    EXPECT_EQ(manager->full_screen_on_screen(), std::vector<SlotId>{SlotId::AdmobInterstitial});
}

// The player leaves the app during an interstitial and comes back while it is still up: that
// return keeps the mark, so the return the interstitial gives back shows no app-open.
TEST_F(OneFullScreenAdTest, ReturnDuringAnAdKeepsItsMark) {
    // Both passes run in the same game, so the second also shows that the first left nothing
    // behind.
    for (bool applovin : {true, false}) {
        SCOPED_TRACE(applovin ? "AppLovin interstitial" : "AdMob interstitial");
        // Longer than the ten seconds that must lie between app-opens, so their absence cannot be
        // put down to the spacing.
        run_for(11);
        if (applovin) manager->ShowInterstitial();
        else manager->ShowAdmobInterstitial();
        runtime->set_focus(false);   // the interstitial takes the screen
        step();
        runtime->set_focus(true);    // the player is back while it is up
        step();
        // If the return in the middle of the ad used up the mark, the return after the close would
        // pass for the player's own and could bring an app-open.
        EXPECT_TRUE(Ads_Manager::OppenApp_Not_Shown());
        runtime->set_focus(false);
        step();
        run_for(11);
        runtime->set_focus(true);    // it closes: the app is in front again
        step();
        // The close event comes after the focus return here, so at that return the slot still
        // counts as on screen.
        if (applovin) lovin->events().interstitial.on_hidden.raise("lovin-inter", applovin::AdInfo{});
        else admob_inter->close();
        EXPECT_EQ(lovin->count("show_app_open"), 0u);
        EXPECT_TRUE(manager->full_screen_on_screen().empty());
    }
    // One show over two passes: the AppLovin pass must not have touched the AdMob ad.
    EXPECT_EQ(admob_inter->shows, 1);
}

// A show asked for within half a second of the player's click waits for the quiet time, then
// runs as asked; a later click moves the wait on. Requests that wait keep their order.
TEST_F(OneFullScreenAdTest, ShowsWaitHalfASecondAfterAClick) {
    runtime->note_click();
    manager->ShowRewardedVideo(nullptr);
    manager->ShowInterstitial();
    // Two requests are waiting, but the hold is logged once.
    EXPECT_EQ(log->count("Full-screen ad held: the player clicked less than 0.5 s ago"), 1u);
    run_for(0.3);
    // Counted from the first click, this one comes at 0.3 s. At 0.7 s only 0.4 s have passed since
    // it, so nothing shows; at 0.9 s it is 0.6 s and the waiting requests run.
    runtime->note_click();
    run_for(0.4);
    EXPECT_TRUE(manager->full_screen_on_screen().empty());
    run_for(0.2);
    EXPECT_EQ(manager->full_screen_on_screen(), std::vector<SlotId>{SlotId::AppLovinRewarded});
    // The interstitial was kept behind the rewarded ad and did run in its turn, but by then the
    // screen was taken.
    EXPECT_EQ(log->count("Full-screen ad on screen (AppLovin rewarded): ShowInterstitial dropped"), 1u);
}

TEST_F(OneFullScreenAdTest, RewardedDismissalShowsNoAppOpen) {
    run_for(11);
    manager->ShowRewardedVideo(nullptr);
    runtime->set_focus(false);
    step();
    // Long enough in the ad for an app-open to be due again by time alone; it is the rewarded ad's
    // mark that has to keep it away.
    run_for(11);
    runtime->set_focus(true);
    step();
    lovin->events().rewarded.on_hidden.raise("lovin-rewarded", applovin::AdInfo{});
    EXPECT_EQ(log->count("Rewarded ad dismissed"), 1u);
    EXPECT_EQ(lovin->count("show_app_open"), 0u);
    EXPECT_TRUE(manager->full_screen_on_screen().empty());
}


TEST_F(AdsManagerTest, NotReadyInterstitialFallsBackToAdmob) {
    create_manager();
    holder->AdInter = holder->ConvterMaxAdToAdmobAd = true;
    holder->OpenAdBeforeInter = false;
    admob_ready();
    manager->LoadAdmobInterstitial();
    mobile->fill_interstitial();
    const std::size_t from = mark();
    manager->ShowInterstitial();
    // A miss does two things in one call: it asks AppLovin for a new load first, then hands the
    // request to AdMob, which the ConvterMaxAdToAdmobAd switch allows.
    EXPECT_EQ(lines(from), (Lines{"Inters AppLovin Show Call", "Inters AppLovin Not Loaded", "Load Inters AppLovin",
                                  "GG >> Admob:iad:ShowCall", "GG >> Admob:iad:WillDisplay"}));
}

TEST_F(AdsManagerTest, InterstitialPacingQuery) {
    create_manager();
    // A new manager answers yes at once. Ten seconds later the answer is no, and at sixteen
    // seconds it is yes again.
    EXPECT_TRUE(manager->isDealayCompleteForInterAds());
    run_for(10);
    EXPECT_FALSE(manager->isDealayCompleteForInterAds());
    run_for(6);
    EXPECT_TRUE(manager->isDealayCompleteForInterAds());
    // With this setting at 1 a query that follows straight after a yes is answered yes too, and
    // without a log line.
    engine::settings().set_int("InterInterval", 1);
    const std::size_t from = mark();
    EXPECT_TRUE(manager->isDealayCompleteForInterAds());
    EXPECT_TRUE(lines(from).empty());
}

TEST_F(AdsManagerTest, RewardGrantedOnceAcrossRewardEventsAndDismissal) {
    create_manager();
    applovin_ready();
    int grants = 0;
    lovin->ready.insert("lovin-rewarded");
    manager->ShowRewardedVideo(Ads_Manager::RewardUserDelegate([&] { ++grants; }));
    lovin->events().rewarded.on_received_reward.raise("lovin-rewarded", applovin::Reward{"coins", 1}, applovin::AdInfo{});
    lovin->events().rewarded.on_received_reward.raise("lovin-rewarded", applovin::Reward{"coins", 1}, applovin::AdInfo{});
    lovin->events().rewarded.on_hidden.raise("lovin-rewarded", applovin::AdInfo{});
    // Opens the interstitial's way to the same callback, which has been paid by now; the dismissal
    // below must not pay it again.
    Ads_Manager::interReward() = true;
    lovin->events().interstitial.on_hidden.raise("lovin-inter", applovin::AdInfo{});
    EXPECT_EQ(grants, 1);
    // Both reward events are heard and logged, so the limit of one grant lies in the payment and
    // not in ignoring the second event.
    EXPECT_EQ(log->count("Rewarded ad received reward"), 2u);
}

// The slots live inside the broker: a network event that arrives after the broker has gone (an
// AppLovin event, an AdMob load completing, a loaded AdMob ad closing) is dropped without a line.
TEST_F(AdsManagerTest, NetworkEventsAfterTheBrokerIsGoneAreDropped) {
    set_online(true);
    create_manager();
    holder->AdInter = holder->AdAppopen = holder->AdBanner = true;
    manager->isAdmobInter = manager->isAdmobAppOpen = true;
    admob_ready();
    applovin_ready();
    ASSERT_FALSE(mobile->app_open_loads.empty());
    // This load has to be still open when the broker goes, so that filling it later completes a
    // request whose owner no longer exists.
    ASSERT_EQ(mobile->interstitial_loads.size(), 1u);
    const auto loaded = mobile->fill_app_open();   // its callbacks lead into its slot

    engine::destroy(&manager->game_object());
    // Lets the destruction run its course. The mark is taken after it, so lines the broker may
    // write while going are not counted.
    step();
    const std::size_t from = mark();
    lovin->events().interstitial.on_loaded.raise("lovin-inter", applovin::AdInfo{});
    lovin->events().interstitial.on_hidden.raise("lovin-inter", applovin::AdInfo{});
    lovin->events().banner.on_loaded.raise("lovin-banner", applovin::AdInfo{});
    loaded->close();
    mobile->fill_interstitial();
    EXPECT_TRUE(lines(from).empty());
}

TEST_F(AdsManagerTest, NoAdNoticeStaysOneSecondAfterTheLastRequest) {
    create_manager();
    engine::GameObject* notice = runtime->create_root("NoAd");
    notice->set_active(false);
    manager->NoAdLoaded = notice;
    // Being offline is what makes the rewarded request fail and bring up the notice.
    set_online(false);
    manager->ShowRewardedVideo(nullptr);
    run_for(0.5);
    manager->ShowRewardedVideo(nullptr);
    // This is 1.4 s after the first request and 0.9 s after the second. A notice timed from the
    // first would be gone by now; the next 0.2 s take it past the second's full second.
    run_for(0.9);
    EXPECT_TRUE(notice->active_self());
    run_for(0.2);
    EXPECT_FALSE(notice->active_self());
}

// Slot 1 of AdMob holds a loaded ad that has not been shown and slot 3 is off, so these tests can
// follow the app-opens by the show count of one fake.
class AppOpenTest : public AdsFixture {
protected:
    void SetUp() override {
        AdsFixture::SetUp();
        create_manager();
        manager->isAdmobAppOpen = true;
        holder->AdAppopen = holder->InGameAppOpen = true;
        holder->AppOpenAd3 = false;
        admob_ready();
        first_ad = mobile->fill_app_open();   // first load: nothing shown (FirstAppOpen off)
    }

    // One trip out of the app and back. Each change of focus gets a frame of its own, so the
    // broker meets the two as separate events.
    void focus_return() {
        runtime->set_focus(false);
        step();
        runtime->set_focus(true);
        step();
    }

    // Shared with the broker's side, so a test can still read the fake after the slot has let go
    // of it, as the expiry test does.
    std::shared_ptr<FakeFullScreen> first_ad;
};

TEST_F(AppOpenTest, FocusReturnsAreSpacedByTenSeconds) {
    focus_return();
    EXPECT_EQ(first_ad->shows, 1);
    const engine::WallTime stamp = Ads_Manager::TimeForAppOpenAds();
    focus_return();   // the ad's own: it closes
    first_ad->close();
    run_for(8);
    focus_return();
    EXPECT_EQ(first_ad->shows, 1);
    // The return at 8 s came too early and must leave the stamp alone. Had it moved the stamp, the
    // return 3 s later would be too early as well; counted from the first show it comes after 11 s
    // and is allowed.
    EXPECT_EQ(Ads_Manager::TimeForAppOpenAds(), stamp);
    run_for(3);
    focus_return();
    EXPECT_EQ(first_ad->shows, 2);
    EXPECT_GT(Ads_Manager::TimeForAppOpenAds(), stamp);
}

TEST_F(AppOpenTest, AnAppOpenIsNotFollowedByAnotherOnItsOwnFocusReturn) {
    // The focus return may come before the ad's close event (as the sandbox delivers them) or
    // after it; either way the return from an app-open shows none, however long it was up.
    for (bool close_first : {false, true}) {
        SCOPED_TRACE(close_first ? "close event first" : "focus return first");
        run_for(11);
        focus_return();
        // Read once the ad is up, because the same fake collects the shows of both passes.
        const int shows = first_ad->shows;
        ASSERT_EQ(manager->full_screen_on_screen(), std::vector<SlotId>{SlotId::AdmobAppOpen1});
        runtime->set_focus(false);
        step();
        // Keeps the ad up for longer than the spacing, so time alone would allow another app-open
        // at the return.
        run_for(11);
        if (close_first) first_ad->close();
        runtime->set_focus(true);
        step();
        if (!close_first) first_ad->close();
        EXPECT_EQ(first_ad->shows, shows);
        // The mark is gone in either order of events, which leaves the next return free to show an
        // app-open, as the second pass needs.
        EXPECT_FALSE(Ads_Manager::OppenApp_Not_Shown());
    }
}

TEST_F(AppOpenTest, FocusReturnAfterAnotherAdIsConsumed) {
    // Set by hand to stand for another ad having been shown. One return uses it up and shows
    // nothing, although an ad is loaded.
    Ads_Manager::OppenApp_Not_Shown() = true;
    focus_return();
    EXPECT_EQ(first_ad->shows, 0);
    EXPECT_FALSE(Ads_Manager::OppenApp_Not_Shown());
}

TEST_F(AppOpenTest, SwitchedOffStillMovesTheStamp) {
    holder->InGameAppOpen = false;
    run_for(20);
    focus_return();
    EXPECT_EQ(first_ad->shows, 0);
    // The return counts as a turn even when nothing may show, so the stamp is now and not 20 s
    // old. The tolerance covers the two short frames of focus_return.
    EXPECT_NEAR(ads_time::seconds_between(Ads_Manager::TimeForAppOpenAds(), engine::utc_now()), 0.0, 0.1);
}

TEST_F(AppOpenTest, LoadedAdExpiresAfterFourHours) {
    EXPECT_TRUE(manager->IsAppOpenAdAvailable());
    // Moves only the wall clock, by 14460 s in one go and without a frame, so the age of the ad
    // has to be taken from that clock when it is asked for.
    clock->advance(4 * 3600 + 60);
    EXPECT_FALSE(manager->IsAppOpenAdAvailable());
    const std::size_t from = mark();
    engine::call_handler(*manager, "ShowAdmobAppOpenAd");
    // An expired ad is treated like none at all: it is destroyed instead of shown, and the same
    // call requests its replacement.
    EXPECT_EQ(lines(from), (Lines{"GG >> Admob: AppOpen Ad:ShowCall", "GG >> Admob: AppOpen Ad: No Ad Loaded",
                                  "GG >> Admob: AppOpen Ad : LoadRequest"}));
    EXPECT_TRUE(first_ad->destroyed);
    EXPECT_EQ(mobile->app_open_loads.size(), 1u);
}

// One app-open at a time: a shown slot drops the later ones. With slot 1 empty, the after-ad
// path shows slot 3 on its own key; the focus path asks slot 3 only after slot 2.
TEST_F(AppOpenTest, PathsShowOneSlotAtATime) {
    // Slot 2 is off while slot 3 is on and will be loaded: the focus path has to stop at slot 2,
    // where the after-ad path goes on.
    holder->InGameAppOpen2 = false;
    holder->InGameAppOpen3 = true;
    // Keeps slot 3 from showing its ad as soon as the load completes, so it is still waiting when
    // the paths are tried.
    holder->FirstAppOpen3 = false;
    manager->ADMOB_ID.ADMOB_AppOpen_AD_ID3 = "admob-appopen-3";
    engine::call_handler(*manager, "LoadAdmobAppOpenAd3");
    ASSERT_EQ(mobile->app_open_loads.back().unit, "admob-appopen-3");
    const auto third_ad = mobile->fill_app_open();

    // Slots 1 and 3 both hold an ad at this point, and slot 1 gets the screen.
    manager->ShowAppOpenAd2();
    EXPECT_EQ(manager->full_screen_on_screen(), std::vector<SlotId>{SlotId::AdmobAppOpen1});
    EXPECT_EQ(log->count("Full-screen ad on screen (AdMob app-open 1): ShowAdmobAppOpenAd dropped"), 1u);
    EXPECT_EQ(third_ad->shows, 0);
    first_ad->close();
    // A closed ad can be shown again from its slot, so closing alone would not leave slot 1 empty.
    engine::call_handler(*manager, "DestroyAppOpenAd");

    focus_return();
    EXPECT_TRUE(manager->full_screen_on_screen().empty());
    manager->ShowAppOpenAd2();
    EXPECT_EQ(manager->full_screen_on_screen(), std::vector<SlotId>{SlotId::AdmobAppOpen3});
    EXPECT_EQ(third_ad->shows, 1);
}

}  // namespace
}  // namespace ads_test
