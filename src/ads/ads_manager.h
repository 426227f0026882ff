// The one ad broker of the app: owns both ad networks and the five formats (banners, medium
// rectangle, interstitials, rewarded videos, app-open ads), reports AppLovin revenue, and keeps
// the cross-format state that decides whether an app-open ad may appear on the focus return.
//
// Everything here, the SDK event handlers included, runs on the main thread. The slots are the
// types of ad_slots.h; each format's table and its own steps live in ads_manager_<format>.cpp.
//
// One full-screen ad at a time: a show asked for from outside the broker (a trigger, a button,
// a network's event, the focus return) while a full-screen ad it started is still on screen is
// logged and dropped. The shows one request makes itself (an app-open before the interstitial,
// app-open slots 2 and 3 after slot 1) stay one request, as before.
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

    // The live manager; the first one created keeps it.
    static inline thread_local engine::Ref<Ads_Manager> instance;
    // The next focus return follows an ad: the focus handler consumes it instead of showing an
    // app-open ad.
    static inline thread_local bool OppenApp_Not_Shown = false;
    // Reward of the rewarded ad being shown; kept after use until the next show replaces it.
    static inline thread_local RewardUserDelegate NotifyReward;
    // Last time the focus path allowed an app-open ad / the interstitial pacing query passed.
    static inline thread_local engine::WallTime TimeForAppOpenAds = ads_time::kNever;
    static inline thread_local engine::WallTime TimeForInterAds = ads_time::kNever;
    // True until the first successful load of app-open slot 1 (shared with AppLovin) / 2 / 3.
    static inline thread_local bool firstOpen = true;
    static inline thread_local bool firstOpen2 = true;
    static inline thread_local bool firstOpen3 = true;
    // Grant the pending reward when an AppLovin interstitial is dismissed.
    static inline thread_local bool interReward = false;
    static inline thread_local AdType adsStatus = AdType::NoAds;
    static inline thread_local AdLoadingStatus smallBannerStatus = AdLoadingStatus::NotLoaded;
    static inline thread_local AdLoadingStatus iAdStatus = AdLoadingStatus::NotLoaded;
    static inline thread_local bool isSmallBannerLoaded = false;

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

    // AppLovin banners and medium rectangle.
    void InitializeSmallBanner();
    void LoadSmallBanner();
    void ShowSmallBanner();
    void HideSmallBanner();
    void ResetBannerPos(applovin::AdViewPosition pos);
    void InitializeSmallBanner2();
    void LoadSmallBanner2();
    void ShowSmallBanner2();
    void HideSmallBanner2();
    void ResetBanner2Pos(applovin::AdViewPosition pos);
    void InitializeMediumBanner();
    void LoadMediumBanner();
    void ShowMediumBanner();
    void HideMediumBanner();
    void ResetMediumBannerPos(applovin::AdViewPosition pos);

    // AdMob banner.
    void LoadAdmobSmallBanner();
    void LoadAdmobBannerAd(const std::string& ID);
    void ShowAdmobSmallBanner(BannerPos position);
    void ShowAdmobSmallBanner();
    void HideAdmobSmallBanner();
    void DestroyBannerAd();
    bool IsBannerAdAvailable() const { return banner != nullptr; }
    bool IsAdmobSmallBannerReady() const { return isSmallBannerLoaded; }

    // Interstitials.
    void InitializeInterstitialAds();
    void LoadInterstitial();
    void ShowInterstitial();
    void ShowAdmobInterstitial();
    void LoadAdmobInterstitial();
    void LoadInterAd(const std::string& ID);
    void DestroyInterstitialAd();
    bool IsInterstitialAdAvailable() const;
    bool IsInterstitialAdReady() const { return IsInterstitialAdAvailable(); }
    bool isDealayCompleteForInterAds();
    void setTime1ForInterAds();

    // Rewarded video and the no-ad notice.
    void InitializeRewardedAds();
    void LoadRewardedVideo();
    void ShowRewardedVideo(RewardUserDelegate _delegate);
    void EnableNoAdLoaded();
    void DisanleNoAd();

    // App-open ads.
    void InitializeAppOppen();
    void LoadAppOpen();
    void ShowAppOpen();
    void ShowAppOpenAd2();
    void ShowAppOpenAdBeforeInter();
    void LoadAdmobAppOpenAd();
    void LoadAdmobAppOpenAd2();
    void LoadAdmobAppOpenAd3();
    void LoadAdmobOpenAd(const std::string& ID);
    void LoadAdmobOpenAd2(const std::string& ID);
    void LoadAdmobOpenAd3(const std::string& ID);
    void ShowAdmobAppOpenAd();
    void ShowAdmobAppOpenAd2();
    void ShowAdmobAppOpenAd3();
    void DestroyAppOpenAd();
    void DestroyAppOpenAd2();
    void DestroyAppOpenAd3();
    bool IsAppOpenAdAvailable() const;
    bool IsAppOpenAd2Available() const;
    bool IsAppOpenAd3Available() const;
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
    std::int32_t interstitial_retry_attempt() const { return interstitialRetryAttempt; }
    std::int32_t rewarded_retry_attempt() const { return rewardedRetryAttempt; }
    bool applovin_banner_loaded() const { return isBannerShowing; }
    bool applovin_banner2_loaded() const { return isBanner2Showing; }
    bool mrec_loaded() const { return isMRecShowing; }
    engine::WallTime app_open_expiry(int slot) const;
    // The full-screen ads this broker started that have not gone yet, oldest first.
    std::vector<SlotId> full_screen_on_screen() const;
    bool full_screen_ad_on_screen() const { return !on_screen_.empty(); }

    // Resets the class-wide state to its first-use values (a new run in the same process).
    static void reset_static_state();

    static void bind(engine::TypeBinder<Ads_Manager>& b);

protected:
    void awake() override;
    void start() override;
    void on_disable() override;
    void on_application_focus(bool has_focus) override;

private:
    friend class AppLovinViewSlot;
    friend class AppLovinFullScreenSlot;
    template <class Ad>
    friend class AdmobFullScreenSlot;

    static const ViewSlotSpec kViewSlots[3];
    static const AppLovinFullScreenSpec kInterstitialSpec, kRewardedSpec, kAppOpenSpec;
    static const AdmobFullScreenSpec kAdmobInterstitialSpec;
    static const AdmobFullScreenSpec kAdmobAppOpenSpecs[3];

    // A show asked for from outside the broker; refused (and logged) while a full-screen ad is
    // on screen. Shows made while one is open belong to it.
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

    // A full-screen ad this broker started. `covering`: the app lost focus to it, so the next
    // focus return means it has gone even before its close event arrives.
    struct OnScreen {
        std::uint64_t show;
        SlotId slot;
        bool covering;
    };

    std::uint64_t begin_full_screen(SlotId slot);
    void end_full_screen(SlotId slot);
    // Sets OppenApp_Not_Shown for the next focus return, on behalf of a show (0: none).
    static void set_not_shown(std::uint64_t owner);
    // Clears it, unless a later ad set it: a dismissal only takes back its own.
    static void clear_not_shown_of(std::uint64_t owner);

    // True (and logged) while the consent notice is up: full-screen shows stop there.
    static bool consent_notice_up();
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
    void OnAppOpenLoadedEvent();
    void OnAppOpenDismissedEvent();

    AdmobFullScreenSlot<admob::AppOpenAd>& app_open_slot(int n);
    const AdmobFullScreenSlot<admob::AppOpenAd>& app_open_slot(int n) const;
    void show_admob_app_open(int slot);
    void show_admob_banner(bool choose_anchor, BannerPos position);

    bool isBannerShowing = false;
    bool isBanner2Showing = false;
    bool isMRecShowing = false;
    std::int32_t interstitialRetryAttempt = 0;
    std::int32_t rewardedRetryAttempt = 0;
    int AdmobBannerPos = static_cast<int>(admob::AdPosition::Top);
    admob::AdSize bannerSize{};
    bool isAdmobInitialized = false;
    bool isAdmobBannerInitialized = false;
    std::shared_ptr<admob::BannerView> banner;

    AppLovinViewSlot banner1_{*this, kViewSlots[0]};
    AppLovinViewSlot banner2_{*this, kViewSlots[1]};
    AppLovinViewSlot mrec_{*this, kViewSlots[2]};
    AppLovinFullScreenSlot lovin_interstitial_{*this, kInterstitialSpec};
    AppLovinFullScreenSlot lovin_rewarded_{*this, kRewardedSpec};
    AppLovinFullScreenSlot lovin_app_open_{*this, kAppOpenSpec};
    AdmobFullScreenSlot<admob::InterstitialAd> admob_interstitial_{*this, kAdmobInterstitialSpec};
    AdmobFullScreenSlot<admob::AppOpenAd> admob_app_opens_[3] = {{*this, kAdmobAppOpenSpecs[0]},
                                                                 {*this, kAdmobAppOpenSpecs[1]},
                                                                 {*this, kAdmobAppOpenSpecs[2]}};

    std::vector<OnScreen> on_screen_;
    int show_depth_ = 0;
    // Show numbers, and the moments of the focus-return hand-over, counted for the game (each
    // game runs on its own thread; class-wide fields are that thread's).
    static inline thread_local std::uint64_t shows_ = 0;
    static inline thread_local std::uint64_t moments_ = 0;
    static inline thread_local std::uint64_t not_shown_owner_ = 0;
    static inline thread_local std::uint64_t not_shown_at_ = 0;
    static inline thread_local std::uint64_t focus_lost_at_ = 0;
};
