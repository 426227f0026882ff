// Creation, the start-up of both networks, the adapter walk, the connectivity tests and the
// registration of the broker.
#include "ads/ads_manager.h"

#include "app/preference_keys.h"
#include "config/remote_configuration_setting.h"
#include "platform/ad_consent.h"
#include "platform/engine/installation.h"

namespace {

// AdMob anchor codes in BannerPos order.
constexpr int kAdmobAnchorByBannerPos[] = {0, 2, 3, 1, 4, 5};

bool is_banner_pos(BannerPos pos) {
    const auto raw = static_cast<std::int32_t>(pos);
    return raw >= 0 && raw <= 5;
}

// An id the scene left empty comes from the installation setting of the same name.
void fill_from_installation(std::string& field, std::string_view key) {
    if (field.empty()) field = engine::installation_setting(key);
}

}  // namespace

void Ads_Manager::reset_static_state() {
    instance = nullptr;
    OppenApp_Not_Shown = false;
    NotifyReward = nullptr;
    TimeForAppOpenAds = ads_time::kNever;
    TimeForInterAds = ads_time::kNever;
    firstOpen = firstOpen2 = firstOpen3 = true;
    interReward = false;
    adsStatus = AdType::NoAds;
    smallBannerStatus = AdLoadingStatus::NotLoaded;
    iAdStatus = AdLoadingStatus::NotLoaded;
    isSmallBannerLoaded = false;
    shows_ = moments_ = not_shown_owner_ = not_shown_at_ = focus_lost_at_ = 0;
}

Ads_Manager::ShowRequest::ShowRequest(Ads_Manager& manager, std::string_view operation)
    : manager_(manager), refused_(false) {
    if (manager_.show_depth_++ > 0 || manager_.on_screen_.empty()) return;
    refused_ = true;
    engine::log_warning("Full-screen ad on screen (" + std::string(slot_name(manager_.on_screen_.back().slot)) + "): " +
                        std::string(operation) + " dropped");
}

std::uint64_t Ads_Manager::begin_full_screen(SlotId slot) {
    end_full_screen(slot);
    on_screen_.push_back({++shows_, slot, false});
    return shows_;
}

void Ads_Manager::end_full_screen(SlotId slot) {
    std::erase_if(on_screen_, [slot](const OnScreen& s) { return s.slot == slot; });
}

std::vector<SlotId> Ads_Manager::full_screen_on_screen() const {
    std::vector<SlotId> slots;
    for (const OnScreen& s : on_screen_) slots.push_back(s.slot);
    return slots;
}

void Ads_Manager::set_not_shown(std::uint64_t owner) {
    OppenApp_Not_Shown = true;
    not_shown_owner_ = owner;
    not_shown_at_ = ++moments_;
}

void Ads_Manager::clear_not_shown_of(std::uint64_t owner) {
    if (not_shown_owner_ == owner) OppenApp_Not_Shown = false;
}

bool Ads_Manager::flag(bool RemoteConfigurationSetting::*key) const {
    const RemoteConfigurationSetting* holder = remoteSetting.get();
    if (!key) return false;
    return holder && holder->*key;
}

bool Ads_Manager::remote_instance_flag(bool RemoteConfigurationSetting::*key) const {
    const RemoteConfigurationSetting* holder = RemoteConfigurationSetting::instance().get();
    return holder && holder->*key;
}

// Read afresh at every call: AppLovin paths count any connection.
bool Ads_Manager::applovin_reachable() {
    return engine::internet_reachability() != engine::NetworkReachability::NotReachable;
}

// AdMob paths name the two connected states.
bool Ads_Manager::admob_reachable() {
    const auto r = engine::internet_reachability();
    return r == engine::NetworkReachability::ReachableViaCarrierDataNetwork ||
           r == engine::NetworkReachability::ReachableViaLocalAreaNetwork;
}

applovin::Sdk* Ads_Manager::lovin() const {
    return applovin::has_service() ? &applovin::service() : nullptr;
}

admob::MobileAds* Ads_Manager::mobile_ads() const {
    return admob::has_service() ? &admob::service() : nullptr;
}

void Ads_Manager::awake() {
    engine::set_sleep_timeout(engine::kSleepNever);

    if (instance && instance.get() != this) {
        engine::destroy(&game_object());
    } else {
        instance = self();
        game_object().dont_destroy_on_load();
    }

    fill_from_installation(LovinSdkKey, "LovinSdkKey");
    fill_from_installation(LovinBanner, "LovinBanner");
    fill_from_installation(LovinBanner2, "LovinBanner2");
    fill_from_installation(LovinMRec, "LovinMRec");
    fill_from_installation(LovinInterstitial, "LovinInterstitial");
    fill_from_installation(LovinRewarded, "LovinRewarded");
    fill_from_installation(LovinAppOpen, "LovinAppOpen");
    fill_from_installation(ADMOB_ID.ADMOB_APP_ID, "ADMOB_APP_ID");
    fill_from_installation(ADMOB_ID.ADMOB_BANNER_AD_ID, "ADMOB_BANNER_AD_ID");
    fill_from_installation(ADMOB_ID.ADMOB_INTERTITIAL_AD_ID, "ADMOB_INTERTITIAL_AD_ID");
    fill_from_installation(ADMOB_ID.ADMOB_AppOpen_AD_ID, "ADMOB_AppOpen_AD_ID");
    fill_from_installation(ADMOB_ID.ADMOB_AppOpen_AD_ID2, "ADMOB_AppOpen_AD_ID2");
    fill_from_installation(ADMOB_ID.ADMOB_AppOpen_AD_ID3, "ADMOB_AppOpen_AD_ID3");

    if (engine::system_memory_size() > 1024) {
        engine::log_info("GG >> System Memory is greater than 1024, Showing Ads");
        adsStatus = AdType::Ads;
    } else {
        engine::log_info("GG >> System Memory is less than or equal to 1024, Not Showing Ads");
        adsStatus = AdType::NoAds;
    }

    switch (_AdmobBannerSize) {
    case BannerSize::Small: bannerSize = admob::AdSize::banner(); break;
    case BannerSize::Smart: bannerSize = admob::AdSize::smart_banner(); break;
    case BannerSize::LeaderBoard: bannerSize = admob::AdSize::leaderboard(); break;
    case BannerSize::Adaptive:
        bannerSize = admob::AdSize::anchored_adaptive_current_orientation(admob::AdSize::kFullWidth);
        break;
    }

    if (is_banner_pos(_AdmobBannerPos)) AdmobBannerPos = kAdmobAnchorByBannerPos[static_cast<int>(_AdmobBannerPos)];
}

void Ads_Manager::start() {
    OppenApp_Not_Shown = false;
    interReward = false;
    // The networks start once per applied configuration, with the three network choices first.
    if (RemoteConfigurationSetting* holder = remoteSetting.get())
        configuration_applied_ = holder->on_configuration_applied([self = self()](const RemoteConfigurationSetting& config) {
            Ads_Manager* ads = self.get();
            if (!ads) return;
            ads->isAdmobBanner = config.AdmobBanner;
            ads->isAdmobAppOpen = config.AdmobAppOpen;
            ads->isAdmobInter = config.AdmobIntertital;
            ads->InitializeAdmob();
            ads->InitializeMaxlovin();
        });
}

bool Ads_Manager::consent_notice_up() {
    if (!ad_consent::notice_showing()) return false;
    engine::log_info("Full-screen ad held: the consent notice is on screen");
    return true;
}

void Ads_Manager::on_disable() {
    DestroyBannerAd();
    smallBannerStatus = AdLoadingStatus::NotLoaded;
    isSmallBannerLoaded = false;
}

void Ads_Manager::SetBannerPos(BannerPos Pos) {
    if (is_banner_pos(Pos)) AdmobBannerPos = kAdmobAnchorByBannerPos[static_cast<int>(Pos)];
}

admob::AdRequest Ads_Manager::CreateAdRequest() const {
    return admob::AdRequest{};
}

void Ads_Manager::InitializeAdmob() {
    admob::MobileAds* sdk = mobile_ads();
    if (!sdk) {
        engine::log_error("Ads_Manager: no AdMob SDK is installed", this);
        return;
    }
    sdk->initialize([self = self()](const admob::InitializationStatus& status) {
        if (self) self->OnAdmobInitialized(status);
    });
}

void Ads_Manager::OnAdmobInitialized(const admob::InitializationStatus& status) {
    engine::log_info("GG >> Admob:Initialized");
    for (const auto& [name, adapter] : status.adapters) {
        if (adapter.initializationState == admob::AdapterState::NotReady) {
            engine::log_info("GG >> Adapter: " + adapter.description + " not ready.Name=" + name);
        } else {
            engine::log_info("GG >> Adapter: " + name + " is initialized.");
            MediationAdapterConsent(name);
        }
    }
}

void Ads_Manager::MediationAdapterConsent(const std::string& AdapterClassname) {
    if (AdapterClassname.find("MobileAds") == std::string::npos) return;
    engine::log_info("GG >> Admob consent is send");
    isAdmobInitialized = true;
    isAdmobBannerInitialized = true;
    engine::log_info("......Load calls");
    if (isAdmobBanner) LoadAdmobSmallBanner();
    if (isAdmobAppOpen) {
        LoadAdmobAppOpenAd();
        if (flag(&RemoteConfigurationSetting::AppOpenAd2)) LoadAdmobAppOpenAd2();
        if (flag(&RemoteConfigurationSetting::AppOpenAd3)) LoadAdmobAppOpenAd3();
    }
    if (isAdmobInter) LoadAdmobInterstitial();
}

void Ads_Manager::InitializeMaxlovin() {
    applovin::Sdk* sdk = lovin();
    if (!sdk) {
        engine::log_error("Ads_Manager: no AppLovin SDK is installed", this);
        return;
    }
    // The consent the player gave on the consent screen, which tells the SDK again on OK.
    sdk->set_has_user_consent(engine::settings().get_int(StoredKeys::ConsentAd) != 0);
    engine::log_info("Initial Max AppLovin");
    sdk->events().on_sdk_initialized.subscribe([self = self()](const applovin::SdkConfiguration&) {
        if (self) self->OnSdkInitializedEvent();
    });
    sdk->set_sdk_key(LovinSdkKey);
    sdk->initialize_sdk();
}

void Ads_Manager::OnSdkInitializedEvent() {
    engine::log_info("InitSuccess");
    if (!applovin_reachable()) return;
    if (!isAdmobBanner) {
        InitializeSmallBanner();
        if (isDoubleBannerBanner) InitializeSmallBanner2();
    }
    if (!isAdmobAppOpen) InitializeAppOppen();
    InitializeMediumBanner();
    InitializeInterstitialAds();
    InitializeRewardedAds();
}

void Ads_Manager::bind(engine::TypeBinder<Ads_Manager>& b) {
    b.setting("remoteSetting", &Ads_Manager::remoteSetting)
        .setting("isShowBanner", &Ads_Manager::isShowBanner)
        .setting("isDoubleBannerBanner", &Ads_Manager::isDoubleBannerBanner)
        .setting("LovinSdkKey", &Ads_Manager::LovinSdkKey)
        .setting("LovinBanner", &Ads_Manager::LovinBanner)
        .setting("LovinBanner2", &Ads_Manager::LovinBanner2)
        .setting("LovinMRec", &Ads_Manager::LovinMRec)
        .setting("LovinInterstitial", &Ads_Manager::LovinInterstitial)
        .setting("LovinRewarded", &Ads_Manager::LovinRewarded)
        .setting("LovinAppOpen", &Ads_Manager::LovinAppOpen)
        .setting("_BannerPosition", &Ads_Manager::_BannerPosition)
        .setting("_BannerPosition2", &Ads_Manager::_BannerPosition2)
        .setting("_MRecPosition", &Ads_Manager::_MRecPosition)
        .setting("NoAdLoaded", &Ads_Manager::NoAdLoaded)
        .setting("isAdmobBanner", &Ads_Manager::isAdmobBanner)
        .setting("isAdmobAppOpen", &Ads_Manager::isAdmobAppOpen)
        .setting("isAdmobInter", &Ads_Manager::isAdmobInter)
        .setting("_AdmobBannerPos", &Ads_Manager::_AdmobBannerPos)
        .setting("_AdmobBannerSize", &Ads_Manager::_AdmobBannerSize);

    // Buttons, delayed calls and the script driver reach these by name.
    b.handler("InitializeAdmob", &Ads_Manager::InitializeAdmob)
        .handler("InitializeMaxlovin", &Ads_Manager::InitializeMaxlovin)
        .handler("InitializeSmallBanner", &Ads_Manager::InitializeSmallBanner)
        .handler("LoadSmallBanner", &Ads_Manager::LoadSmallBanner)
        .handler("ShowSmallBanner", &Ads_Manager::ShowSmallBanner)
        .handler("HideSmallBanner", &Ads_Manager::HideSmallBanner)
        .handler("InitializeSmallBanner2", &Ads_Manager::InitializeSmallBanner2)
        .handler("LoadSmallBanner2", &Ads_Manager::LoadSmallBanner2)
        .handler("ShowSmallBanner2", &Ads_Manager::ShowSmallBanner2)
        .handler("HideSmallBanner2", &Ads_Manager::HideSmallBanner2)
        .handler("InitializeMediumBanner", &Ads_Manager::InitializeMediumBanner)
        .handler("LoadMediumBanner", &Ads_Manager::LoadMediumBanner)
        .handler("ShowMediumBanner", &Ads_Manager::ShowMediumBanner)
        .handler("HideMediumBanner", &Ads_Manager::HideMediumBanner)
        .handler("LoadAdmobSmallBanner", &Ads_Manager::LoadAdmobSmallBanner)
        .handler("ShowAdmobSmallBanner", static_cast<void (Ads_Manager::*)()>(&Ads_Manager::ShowAdmobSmallBanner))
        .handler("SetBannerPos", &Ads_Manager::SetBannerPos)
        .handler("ResetBannerPos", &Ads_Manager::ResetBannerPos)
        .handler("ResetBanner2Pos", &Ads_Manager::ResetBanner2Pos)
        .handler("ResetMediumBannerPos", &Ads_Manager::ResetMediumBannerPos)
        .handler("HideAdmobSmallBanner", &Ads_Manager::HideAdmobSmallBanner)
        .handler("DestroyBannerAd", &Ads_Manager::DestroyBannerAd)
        .handler("InitializeInterstitialAds", &Ads_Manager::InitializeInterstitialAds)
        .handler("LoadInterstitial", &Ads_Manager::LoadInterstitial)
        .handler("ShowInterstitial", &Ads_Manager::ShowInterstitial)
        .handler("ShowAdmobInterstitial", &Ads_Manager::ShowAdmobInterstitial)
        .handler("LoadAdmobInterstitial", &Ads_Manager::LoadAdmobInterstitial)
        .handler("DestroyInterstitialAd", &Ads_Manager::DestroyInterstitialAd)
        .handler("setTime1ForInterAds", &Ads_Manager::setTime1ForInterAds)
        .handler("InitializeRewardedAds", &Ads_Manager::InitializeRewardedAds)
        .handler("LoadRewardedVideo", &Ads_Manager::LoadRewardedVideo)
        .handler("EnableNoAdLoaded", &Ads_Manager::EnableNoAdLoaded)
        .handler("DisanleNoAd", &Ads_Manager::DisanleNoAd)
        .handler("InitializeAppOppen", &Ads_Manager::InitializeAppOppen)
        .handler("LoadAppOpen", &Ads_Manager::LoadAppOpen)
        .handler("ShowAppOpen", &Ads_Manager::ShowAppOpen)
        .handler("ShowAppOpenAd2", &Ads_Manager::ShowAppOpenAd2)
        .handler("ShowAppOpenAdBeforeInter", &Ads_Manager::ShowAppOpenAdBeforeInter)
        .handler("LoadAdmobAppOpenAd", &Ads_Manager::LoadAdmobAppOpenAd)
        .handler("LoadAdmobAppOpenAd2", &Ads_Manager::LoadAdmobAppOpenAd2)
        .handler("LoadAdmobAppOpenAd3", &Ads_Manager::LoadAdmobAppOpenAd3)
        .handler("ShowAdmobAppOpenAd", &Ads_Manager::ShowAdmobAppOpenAd)
        .handler("ShowAdmobAppOpenAd2", &Ads_Manager::ShowAdmobAppOpenAd2)
        .handler("ShowAdmobAppOpenAd3", &Ads_Manager::ShowAdmobAppOpenAd3)
        .handler("DestroyAppOpenAd", &Ads_Manager::DestroyAppOpenAd)
        .handler("DestroyAppOpenAd2", &Ads_Manager::DestroyAppOpenAd2)
        .handler("DestroyAppOpenAd3", &Ads_Manager::DestroyAppOpenAd3)
        .handler("setTime1ForAds", &Ads_Manager::setTime1ForAds);
}
