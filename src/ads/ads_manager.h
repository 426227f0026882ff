// The one ad broker of the app: owns both ad networks and the five formats (banners, medium
// rectangle, interstitials, rewarded videos, app-open ads), reports AppLovin revenue, and keeps
// the cross-format state that decides whether an app-open ad may appear on the focus return.
//
// Everything here, the SDK event handlers included, runs on the main thread. The slots are the
// types of ad_slots.h; each format's table and its own steps live in ads_manager_<format>.cpp.
//
// One full-screen ad at a time: a show asked for while a full-screen ad the broker started is
// still on screen (until its close event) is logged and dropped, also within one request (the
// app-open before an interstitial, app-open slots 2 and 3 after slot 1: the first that shows
// wins), and the close of an ad shows no app-open. No full-screen ad shows before the consent
// question has been answered, and a request that comes within kClickQuietSeconds of the
// player's last click waits until that much time has passed, so no ad takes a click meant for
// the game.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ads/ad_slots.h"
#include "ads/ads_types.h"
#include "platform/admob.h"
#include "platform/applovin.h"
#include "platform/engine/engine.h"
#include "platform/game_local.h"

class RemoteConfigurationSetting;

class Ads_Manager : public engine::Component {
public:
    // Grants the reward that was asked for. Copies share one grant: whichever path calls it
    // first (the reward event or an interstitial's dismissal) grants, every later call of any
    // copy does nothing, so one request pays out at most once.
    class RewardUserDelegate {
    public:
        RewardUserDelegate() = default;
        RewardUserDelegate(std::nullptr_t) {}
        explicit RewardUserDelegate(std::function<void()> grant)
            : state_(std::make_shared<State>(State{std::move(grant), false, false})) {}

        explicit operator bool() const { return state_ && state_->grant && !state_->spent; }
        bool spent() const { return state_ && state_->spent; }
        void operator()() const {
            if (!*this) return;
            if (state_->pays_every_call) {
                state_->grant();
                return;
            }
            state_->spent = true;
            auto grant = std::move(state_->grant);
            state_->grant = nullptr;
            grant();
        }
        // Test seam: this grant (and its copies) pays on every call, as it would without the
        // one-shot guard; the simulator's tests use it to show that a double grant is caught.
        void pay_every_call_for_tests() const {
            if (state_) state_->pays_every_call = true;
        }

    private:
        struct State {
            std::function<void()> grant;
            bool spent;
            bool pays_every_call;
        };
        std::shared_ptr<State> state_;
    };

    // The class-wide fields, one set per game, with their first values (platform/game_local.h):
    // a new game starts from these defaults and nothing resets them by hand.
    struct ClassWide {
        // The live manager; the first one created keeps it.
        engine::Ref<Ads_Manager> instance;
        // The next focus return follows an ad: the focus handler consumes it instead of showing
        // an app-open ad.
        bool OppenApp_Not_Shown = false;
        // Reward of the rewarded ad being shown; kept after use until the next show replaces it.
        RewardUserDelegate NotifyReward;
        // Last time the focus path allowed an app-open ad / the interstitial pacing query passed.
        engine::WallTime TimeForAppOpenAds = ads_time::kNever;
        engine::WallTime TimeForInterAds = ads_time::kNever;
        // True until the first successful load of app-open slot 1 (shared with AppLovin) / 2 / 3.
        bool firstOpen = true;
        bool firstOpen2 = true;
        bool firstOpen3 = true;
        // Grant the pending reward when an AppLovin interstitial is dismissed.
        bool interReward = false;
        AdType adsStatus = AdType::NoAds;
        AdLoadingStatus smallBannerStatus = AdLoadingStatus::NotLoaded;
        AdLoadingStatus iAdStatus = AdLoadingStatus::NotLoaded;
        bool isSmallBannerLoaded = false;
        // Show numbers, and the moments of the focus-return hand-over, counted for the game.
        std::uint64_t shows_ = 0;
        std::uint64_t moments_ = 0;
        std::uint64_t not_shown_owner_ = 0;
        std::uint64_t not_shown_at_ = 0;
        std::uint64_t focus_lost_at_ = 0;
    };
    // Each class-wide field of the running game, by its name.
    static engine::Ref<Ads_Manager>& instance() { return class_wide().instance; }
    static bool& OppenApp_Not_Shown() { return class_wide().OppenApp_Not_Shown; }
    static RewardUserDelegate& NotifyReward() { return class_wide().NotifyReward; }
    static engine::WallTime& TimeForAppOpenAds() { return class_wide().TimeForAppOpenAds; }
    static engine::WallTime& TimeForInterAds() { return class_wide().TimeForInterAds; }
    static bool& firstOpen() { return class_wide().firstOpen; }
    static bool& firstOpen2() { return class_wide().firstOpen2; }
    static bool& firstOpen3() { return class_wide().firstOpen3; }
    static bool& interReward() { return class_wide().interReward; }
    static AdType& adsStatus() { return class_wide().adsStatus; }
    static AdLoadingStatus& smallBannerStatus() { return class_wide().smallBannerStatus; }
    static AdLoadingStatus& iAdStatus() { return class_wide().iAdStatus; }
    static bool& isSmallBannerLoaded() { return class_wide().isSmallBannerLoaded; }

    // Settings.
    engine::Ref<RemoteConfigurationSetting> remoteSetting;
    bool isShowBanner = false;
    bool isDoubleBannerBanner = false;
    std::string LovinSdkKey;
    std::string LovinBanner, LovinBanner2, LovinMRec, LovinInterstitial, LovinRewarded, LovinAppOpen;
    applovin::AdViewPosition _BannerPosition = applovin::AdViewPosition::TopCenter;
    applovin::AdViewPosition _BannerPosition2 = applovin::AdViewPosition::TopCenter;
    applovin::AdViewPosition _MRecPosition = applovin::AdViewPosition::BottomLeft;
    engine::Ref<engine::GameObject> NoAdLoaded;
    // Per-format network choice, copied from the remote keys before InitializeAdmob().
    bool isAdmobBanner = false;
    bool isAdmobAppOpen = false;
    bool isAdmobInter = false;
    BannerPos _AdmobBannerPos = BannerPos::Top;
    BannerSize _AdmobBannerSize = BannerSize::Small;
    AdmobId ADMOB_ID;

    // Start-up.
    void InitializeAdmob();
    void InitializeMaxlovin();
    void MediationAdapterConsent(const std::string& AdapterClassname);
    admob::AdRequest CreateAdRequest() const;
    void SetBannerPos(BannerPos Pos);

    // AppLovin banners and medium rectangle, as the trigger components reach them; every view
    // slot operation is also a handler by name (bind()).
    void ShowSmallBanner();
    void ShowSmallBanner2();
    void ShowMediumBanner();
    void HideMediumBanner();

    // AdMob banner.
    void LoadAdmobSmallBanner();
    void LoadAdmobBannerAd(const std::string& ID);
    void ShowAdmobSmallBanner(BannerPos position);
    void ShowAdmobSmallBanner();
    void HideAdmobSmallBanner();
    void DestroyBannerAd();
    bool IsBannerAdAvailable() const { return banner != nullptr; }
    bool IsAdmobSmallBannerReady() const { return isSmallBannerLoaded(); }

    // Interstitials.
    void ShowInterstitial();
    void ShowAdmobInterstitial();
    void LoadAdmobInterstitial();
    bool IsInterstitialAdAvailable() const;
    bool isDealayCompleteForInterAds();
    void setTime1ForInterAds();

    // Rewarded video and the no-ad notice.
    void ShowRewardedVideo(RewardUserDelegate _delegate);
    void EnableNoAdLoaded();
    void DisanleNoAd();

    // App-open ads. The numbered slots' loads, shows and destroys are handlers by name
    // ("LoadAdmobAppOpenAd2", "ShowAdmobAppOpenAd3", ...) bound straight to the slots.
    void ShowAppOpen();
    void ShowAppOpenAd2();
    void ShowAppOpenAdBeforeInter();
    bool IsAppOpenAdAvailable(int slot = 1) const;
    bool isDealayCompleteForAppOpenAds();
    void setTime1ForAds();

    // AppLovin revenue report: one analytics event and one attribution record.
    void OnAdRevenuePaidEvent(const std::string& adUnitId, const applovin::AdInfo& adInfo);

    // Connectivity, read afresh at every call: AppLovin paths and the trigger components count
    // any connection; AdMob paths name the carrier and local-area states.
    static bool applovin_reachable();
    static bool admob_reachable();

    // Read-only views for tests and the simulator.
    bool admob_initialized() const { return isAdmobInitialized; }
    int admob_banner_anchor() const { return AdmobBannerPos; }
    const admob::AdSize& admob_banner_size() const { return bannerSize; }
    std::int32_t interstitial_retry_attempt() const { return lovin_interstitial_.retry_attempt(); }
    std::int32_t rewarded_retry_attempt() const { return lovin_rewarded_.retry_attempt(); }
    bool applovin_banner_loaded() const { return banner1_.loaded(); }
    bool applovin_banner2_loaded() const { return banner2_.loaded(); }
    bool mrec_loaded() const { return mrec_.loaded(); }
    engine::WallTime app_open_expiry(int slot) const;
    // The full-screen ads this broker started that have not gone yet, oldest first.
    std::vector<SlotId> full_screen_on_screen() const;
    bool full_screen_ad_on_screen() const { return !on_screen_.empty(); }

    static void bind(engine::TypeBinder<Ads_Manager>& b);

    // How long after the player's last click a full-screen show waits, in unscaled seconds.
    static constexpr double kClickQuietSeconds = 0.5;

protected:
    void awake() override;
    void start() override;
    void on_disable() override;
    void update() override;
    void on_application_focus(bool has_focus) override;

private:
    // All of them at once, for the steps that read or write several.
    static ClassWide& class_wide() { return platform::game_local<ClassWide>(); }

    static const ViewSlotSpec kBannerSpec, kBanner2Spec, kMRecSpec;
    static const AppLovinFullScreenSpec kInterstitialSpec, kRewardedSpec, kAppOpenSpec;
    static const AdmobFullScreenSpec kAdmobInterstitialSpec;
    static const AdmobFullScreenSpec kAdmobAppOpenSpecs[3];

    // A show; refused (and logged) while a full-screen ad is on screen, whether it came from
    // outside the broker or from a request already running.
    class ShowRequest {
    public:
        ShowRequest(Ads_Manager& manager, std::string_view operation);
        ~ShowRequest() { --manager_.show_depth_; }
        ShowRequest(const ShowRequest&) = delete;
        ShowRequest& operator=(const ShowRequest&) = delete;
        bool refused() const { return refused_; }

    private:
        Ads_Manager& manager_;
        bool refused_;
    };

    // A full-screen ad this broker started; it is on screen until its close (or failure) event.
    struct OnScreen {
        std::uint64_t show;
        SlotId slot;
    };

    // What the slots ask of the broker.
    class SlotHost final : public AdSlotHost {
    public:
        explicit SlotHost(Ads_Manager& broker) : broker_(broker) {}
        std::weak_ptr<void> lifetime() const override { return broker_.life_token(); }
        applovin::Sdk* applovin_sdk() const override { return broker_.lovin(); }
        admob::MobileAds* admob_sdk() const override { return broker_.mobile_ads(); }
        bool applovin_reachable() const override { return Ads_Manager::applovin_reachable(); }
        bool admob_reachable() const override { return Ads_Manager::admob_reachable(); }
        bool admob_ready() const override;
        bool remote_flag(RemoteKey key) const override { return broker_.flag(key); }
        bool shows_banners_on_load() const override { return broker_.isShowBanner; }
        admob::AdRequest ad_request() const override { return broker_.CreateAdRequest(); }
        std::uint64_t begin_full_screen(SlotId slot) override { return broker_.begin_full_screen(slot); }
        void end_full_screen(SlotId slot) override { broker_.end_full_screen(slot); }
        void mark_focus_return(std::uint64_t show) override { set_not_shown(show); }
        void retry_later(std::string_view handler, float seconds) override { broker_.invoke(handler, seconds); }
        void revenue_paid(const std::string& unit, const applovin::AdInfo& info) override {
            broker_.OnAdRevenuePaidEvent(unit, info);
        }
        void show_slot(SlotId slot) override;
        void slot_loaded(SlotId slot) override;
        void slot_dismissed(SlotId slot) override;

    private:
        Ads_Manager& broker_;
    };

    std::uint64_t begin_full_screen(SlotId slot);
    void end_full_screen(SlotId slot);
    // Sets OppenApp_Not_Shown for the next focus return, on behalf of a show (0: none).
    static void set_not_shown(std::uint64_t owner);
    // Clears it, unless a later ad set it: a dismissal only takes back its own.
    static void clear_not_shown_of(std::uint64_t owner);
    // The focus return's use of the mark: true when it was set (the return shows nothing).
    static bool consume_not_shown();

    // True (and logged) while the consent notice is up or its question has not been answered:
    // full-screen shows stop there.
    static bool consent_pending();
    // True (and logged) while a full-screen ad is on screen: `operation` is dropped.
    bool full_screen_blocks(std::string_view operation) const;
    // A request of the outside that comes within kClickQuietSeconds of the last click is kept
    // (`show`, to run again once the time has passed) and true is returned.
    bool held_for_click(std::function<void()> show);
    bool click_too_recent() const;
    std::shared_ptr<void> configuration_applied_;

    bool flag(bool RemoteConfigurationSetting::*key) const;
    bool remote_instance_flag(bool RemoteConfigurationSetting::*key) const;
    applovin::Sdk* lovin() const;
    admob::MobileAds* mobile_ads() const;
    engine::Ref<Ads_Manager> self() { return engine::Ref<Ads_Manager>(this); }

    void OnAdmobInitialized(const admob::InitializationStatus& status);
    void OnSdkInitializedEvent();

    void OnInterstitialDismissedEvent();
    void OnRewardedAdDismissedEvent();
    void OnRewardedAdReceivedRewardEvent(const std::string& adUnitId, const applovin::Reward& reward, const applovin::AdInfo& adInfo);
    void InitializeRewardedAds();
    void OnAppOpenLoadedEvent();
    void OnAppOpenDismissedEvent();

    AdmobFullScreenSlot<admob::AppOpenAd>& app_open_slot(int n);
    const AdmobFullScreenSlot<admob::AppOpenAd>& app_open_slot(int n) const;
    void show_admob_app_open(int slot);
    void show_focus_app_open();
    void show_admob_interstitial(bool app_open_first);
    void show_admob_banner(bool choose_anchor, BannerPos position);

    int AdmobBannerPos = static_cast<int>(admob::AdPosition::Top);
    admob::AdSize bannerSize{};
    bool isAdmobInitialized = false;
    bool isAdmobBannerInitialized = false;
    std::shared_ptr<admob::BannerView> banner;

    SlotHost host_{*this};
    AppLovinViewSlot banner1_{host_, kBannerSpec, LovinBanner, _BannerPosition};
    AppLovinViewSlot banner2_{host_, kBanner2Spec, LovinBanner2, _BannerPosition2};
    AppLovinViewSlot mrec_{host_, kMRecSpec, LovinMRec, _MRecPosition};
    AppLovinFullScreenSlot lovin_interstitial_{host_, kInterstitialSpec, LovinInterstitial};
    AppLovinFullScreenSlot lovin_rewarded_{host_, kRewardedSpec, LovinRewarded};
    AppLovinFullScreenSlot lovin_app_open_{host_, kAppOpenSpec, LovinAppOpen};
    AdmobFullScreenSlot<admob::InterstitialAd> admob_interstitial_{host_, kAdmobInterstitialSpec,
                                                                   ADMOB_ID.ADMOB_INTERTITIAL_AD_ID};
    AdmobFullScreenSlot<admob::AppOpenAd> admob_app_opens_[3] = {
        {host_, kAdmobAppOpenSpecs[0], ADMOB_ID.ADMOB_AppOpen_AD_ID},
        {host_, kAdmobAppOpenSpecs[1], ADMOB_ID.ADMOB_AppOpen_AD_ID2},
        {host_, kAdmobAppOpenSpecs[2], ADMOB_ID.ADMOB_AppOpen_AD_ID3}};

    std::vector<OnScreen> on_screen_;
    int show_depth_ = 0;
    // The app regained focus while a full-screen ad was on screen; its close takes that return.
    bool returned_under_ad_ = false;
    // Requests waiting for the quiet time after a click, oldest first.
    std::vector<std::function<void()>> held_shows_;
};
