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

// The position can be an integer cast from scene data or a handler argument, so the raw value is
// tested before it indexes the six-entry anchor table. With -1 or 6 the callers skip the lookup
// and keep the anchor they had.
bool is_banner_pos(BannerPos pos) {
    const auto raw = static_cast<std::int32_t>(pos);
    return raw >= 0 && raw <= 5;
}

// An id the scene left empty comes from the installation setting of the same name.
void fill_from_installation(std::string& field, std::string_view key) {
    // A value typed into the scene wins; the installation setting is read only when the field is
    // empty.
    if (field.empty()) field = engine::installation_setting(key);
}

}  // namespace

// The depth goes up even when the show is refused, because the destructor lowers it
// unconditionally. A request started inside another takes it from 1 to 2 and back, and it reaches
// 0 again only when the outermost request ends.
Ads_Manager::ShowRequest::ShowRequest(Ads_Manager& manager, std::string_view operation)
    : manager_(manager), refused_(manager.full_screen_blocks(operation)) {
    ++manager_.show_depth_;
}

// The slot named in the log is the newest ad on screen, the last entry of on_screen_. The caller
// has to drop its operation on true; nothing is queued here.
bool Ads_Manager::full_screen_blocks(std::string_view operation) const {
    if (on_screen_.empty()) return false;
    engine::log_warning("Full-screen ad on screen (" + std::string(slot_name(on_screen_.back().slot)) + "): " +
                        std::string(operation) + " dropped");
    return true;
}

// Unscaled time keeps the wait the same length when the game is paused or slowed. The comparison
// is strict: after a click at 10.0, a request at 10.3 is too recent, while one at 10.5 goes ahead.
bool Ads_Manager::click_too_recent() const {
    // Only a request of the outside waits; the steps of one already running belong to it.
    return show_depth_ == 0 && engine::unscaled_time() - engine::last_click_time() < kClickQuietSeconds;
}

// On true the caller must return at once, since the stored closure will make the whole request
// again from update(). On false nothing is stored and the caller carries on.
bool Ads_Manager::held_for_click(std::function<void()> show) {
    if (!click_too_recent()) return false;
    // Logged only for the first request of a waiting batch, so further requests in the same quiet
    // time add no lines.
    if (held_shows_.empty()) engine::log_info("Full-screen ad held: the player clicked less than 0.5 s ago");
    held_shows_.push_back(std::move(show));
    return true;
}

void Ads_Manager::update() {
    if (held_shows_.empty()) return;
    // Measured from the latest click, not from the time of the request, so another click prolongs
    // the wait for the whole queue. With clicks at 10.0 and 10.4, a request held at 10.3 runs on
    // the first update at or after 10.9.
    if (engine::unscaled_time() - engine::last_click_time() < kClickQuietSeconds) return;
    // In the order they came; the first that shows drops the others (one full-screen ad at a time).
    auto due = std::move(held_shows_);
    // A moved-from vector has no guaranteed content, so it is emptied explicitly. The loop walks
    // the local copy, which lets a show that is held again append to held_shows_ without
    // disturbing the iteration.
    held_shows_.clear();
    for (auto& show : due) show();
}

// Registers the ad as on screen and returns its show number, which the focus-return mark later
// uses as its owner.
std::uint64_t Ads_Manager::begin_full_screen(SlotId slot) {
    // An entry still left from an earlier show of this slot is removed first, so a slot appears at
    // most once in on_screen_.
    end_full_screen(slot);
    // Done only when no other ad is up, and therefore before the push below, which would make the
    // list non-empty.
    if (on_screen_.empty()) engine::keep_time_scale_under_ad();
    // Counted for the whole game rather than per manager, and incremented before use: the first
    // show is 1, which leaves 0 free to mean that no show owns the mark.
    const std::uint64_t show = ++class_wide().shows_;
    on_screen_.push_back({show, slot});
    return show;
}

// Works by slot, and removing a slot that is not listed changes nothing in the list. With two ads
// up, a return noted under them waits until the second has gone too.
void Ads_Manager::end_full_screen(SlotId slot) {
    std::erase_if(on_screen_, [slot](const OnScreen& s) { return s.slot == slot; });
    // The app came back to the front while the ad was up: that return is taken now, with the
    // ad gone, so it consumes the mark as a return after the ad does (and shows nothing).
    if (on_screen_.empty() && returned_under_ad_) {
        // Reset before the mark is consumed, so one return to the front is taken once, even if
        // another end event follows.
        returned_under_ad_ = false;
        consume_not_shown();
    }
}

std::vector<SlotId> Ads_Manager::full_screen_on_screen() const {
    std::vector<SlotId> slots;
    for (const OnScreen& s : on_screen_) slots.push_back(s.slot);
    return slots;
}

// Flag, owner and moment are written together. The moment comes from a counter that only grows, so
// it gives an order of events and not a clock time.
void Ads_Manager::set_not_shown(std::uint64_t owner) {
    ClassWide& state = class_wide();
    state.OppenApp_Not_Shown = true;
    state.not_shown_owner_ = owner;
    state.not_shown_at_ = ++state.moments_;
}

// Example: show 7 sets the mark, then show 8 sets it again. The dismissal of 7 finds owner 8 and
// leaves the flag alone; the dismissal of 8 clears it.
void Ads_Manager::clear_not_shown_of(std::uint64_t owner) {
    ClassWide& state = class_wide();
    if (state.not_shown_owner_ == owner) state.OppenApp_Not_Shown = false;
}

// Reads the holder wired to this component. A missing holder or a null key counts as false, so a
// feature stays off until a configuration object says otherwise.
bool Ads_Manager::flag(bool RemoteConfigurationSetting::*key) const {
    const RemoteConfigurationSetting* holder = remoteSetting.get();
    if (!key) return false;
    return holder && holder->*key;
}

// Unlike flag(), this asks the live configuration instance and not the one wired in the scene. The
// key must not be null, because it is applied without a check.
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
    // Read once, so both comparisons judge the same state even if the connection changes in
    // between.
    const auto r = engine::internet_reachability();
    return r == engine::NetworkReachability::ReachableViaCarrierDataNetwork ||
           r == engine::NetworkReachability::ReachableViaLocalAreaNetwork;
}

// Looked up at each call instead of cached. The result is null when no service is installed, so
// callers test it before use.
applovin::Sdk* Ads_Manager::lovin() const {
    return applovin::has_service() ? &applovin::service() : nullptr;
}

admob::MobileAds* Ads_Manager::mobile_ads() const {
    return admob::has_service() ? &admob::service() : nullptr;
}

// Settles which manager is the live one, then completes the ids, the memory gate and the AdMob
// banner geometry that later steps read.
void Ads_Manager::awake() {
    engine::set_sleep_timeout(engine::kSleepNever);

    ClassWide& state = class_wide();
    if (state.instance && state.instance.get() != this) {
        engine::destroy(&game_object());
    } else {
        // The first manager registers itself and survives scene loads, so its slots and ad state
        // outlive the scene that created it. A later one finds the instance taken and has its
        // object destroyed.
        state.instance = self();
        game_object().dont_destroy_on_load();
    }

    // The ids are completed here so that they are in place when the networks start;
    // InitializeMaxlovin() passes LovinSdkKey straight to the SDK.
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

    // The limit itself is excluded: a reading of 1024 gives NoAds, 1025 gives Ads. NoAds keeps
    // SlotHost::admob_ready() false even after AdMob has initialized.
    if (engine::system_memory_size() > 1024) {
        engine::log_info("GG >> System Memory is greater than 1024, Showing Ads");
        state.adsStatus = AdType::Ads;
    } else {
        engine::log_info("GG >> System Memory is less than or equal to 1024, Not Showing Ads");
        state.adsStatus = AdType::NoAds;
    }

    switch (_AdmobBannerSize) {
    case BannerSize::Small: bannerSize = admob::AdSize::banner(); break;
    case BannerSize::Smart: bannerSize = admob::AdSize::smart_banner(); break;
    case BannerSize::LeaderBoard: bannerSize = admob::AdSize::leaderboard(); break;
    // The adaptive size depends on the orientation, and the one used is that held when awake()
    // runs.
    case BannerSize::Adaptive:
        bannerSize = admob::AdSize::anchored_adaptive_current_orientation(admob::AdSize::kFullWidth);
        break;
    }

    // The enum order and the AdMob codes differ, hence the table: position 1 becomes code 2 and
    // position 3 becomes code 1. An out-of-range setting leaves the default top anchor.
    if (is_banner_pos(_AdmobBannerPos)) AdmobBannerPos = kAdmobAnchorByBannerPos[static_cast<int>(_AdmobBannerPos)];
}

void Ads_Manager::start() {
    OppenApp_Not_Shown() = false;
    interReward() = false;
    // The networks start once per applied configuration, with the three network choices first.
    if (RemoteConfigurationSetting* holder = remoteSetting.get())
        configuration_applied_ = holder->on_configuration_applied([self = self()](const RemoteConfigurationSetting& config) {
            // The configuration may arrive after this manager is gone, so the callback holds a Ref
            // and stops when it is empty.
            Ads_Manager* ads = self.get();
            if (!ads) return;
            // These must be copied before either network starts: the AdMob adapter step loads only
            // the formats chosen here, and OnSdkInitializedEvent() starts AppLovin banners and
            // app-open ads only where AdMob was not chosen.
            ads->isAdmobBanner = config.AdmobBanner;
            ads->isAdmobAppOpen = config.AdmobAppOpen;
            ads->isAdmobInter = config.AdmobIntertital;
            ads->InitializeAdmob();
            ads->InitializeMaxlovin();
        });
}

bool Ads_Manager::consent_pending() {
    // Tested before the stored answer, so a notice on screen holds ads back even if the player
    // answered on an earlier run.
    if (ad_consent::notice_showing()) {
        engine::log_info("Full-screen ad held: the consent notice is on screen");
        return true;
    }
    // A scene started directly asks no question: a player who never answered sees no ad.
    if (!ad_consent::question_not_asked() && engine::settings().get_int(StoredKeys::ConsentAd) == 0) {
        engine::log_info("Full-screen ad held: the consent question has not been answered");
        return true;
    }
    return false;
}

// The loaded state is class-wide and would outlive the destroyed banner, so it is reset here;
// otherwise IsAdmobSmallBannerReady() could go on reporting a banner that no longer exists.
void Ads_Manager::on_disable() {
    DestroyBannerAd();
    smallBannerStatus() = AdLoadingStatus::NotLoaded;
    isSmallBannerLoaded() = false;
}

// Only the stored anchor changes; a banner that already exists is not moved by this call.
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
    // Initialization reports back later, so the callback checks through a Ref that the manager
    // still exists.
    sdk->initialize([self = self()](const admob::InitializationStatus& status) {
        if (self) self->OnAdmobInitialized(status);
    });
}

// Every adapter that is ready is offered to MediationAdapterConsent(), which acts only on the
// SDK's own. If that one reports NotReady, isAdmobInitialized is not set here and no first load is
// asked for.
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
    // Set before the loads below, because the slots learn through SlotHost::admob_ready() whether
    // AdMob can be used.
    isAdmobInitialized = true;
    isAdmobBannerInitialized = true;
    engine::log_info("......Load calls");
    if (isAdmobBanner) LoadAdmobSmallBanner();
    // Slot 1 needs only the network choice; slots 2 and 3 each need their own remote key as well.
    if (isAdmobAppOpen) {
        app_open_slot(1).request_load();
        if (flag(&RemoteConfigurationSetting::AppOpenAd2)) app_open_slot(2).request_load();
        if (flag(&RemoteConfigurationSetting::AppOpenAd3)) app_open_slot(3).request_load();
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
    // Subscribed before initialize_sdk(), so the event cannot fire unheard. The key is likewise
    // set before that call.
    sdk->events().on_sdk_initialized.subscribe([self = self()](const applovin::SdkConfiguration&) {
        if (self) self->OnSdkInitializedEvent();
    });
    sdk->set_sdk_key(LovinSdkKey);
    sdk->initialize_sdk();
}

// Without a connection no AppLovin slot is initialized by this event. Otherwise banners and the
// app-open ad start only if AdMob does not serve them, while the medium rectangle, interstitial
// and rewarded slots start whatever the choices are.
void Ads_Manager::OnSdkInitializedEvent() {
    engine::log_info("InitSuccess");
    if (!applovin_reachable()) return;
    if (!isAdmobBanner) {
        banner1_.initialize();
        if (isDoubleBannerBanner) banner2_.initialize();
    }
    if (!isAdmobAppOpen) lovin_app_open_.initialize();
    mrec_.initialize();
    lovin_interstitial_.initialize();
    InitializeRewardedAds();
}

void Ads_Manager::bind(engine::TypeBinder<Ads_Manager>& b) {
    // Each string is the name by which stored settings find the field, so renaming a member must
    // leave its string unchanged.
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

    // Buttons, delayed calls and the script driver reach these by name; most are one slot's
    // operation, bound straight to it.
    using M = Ads_Manager;
    using Position = applovin::AdViewPosition;
    // These names are looked up at run time; retries, for instance, pass a handler name through
    // SlotHost::retry_later() to invoke(). A misspelt or renamed string is therefore not caught by
    // the compiler.
    b.handler("InitializeAdmob", &M::InitializeAdmob)
        .handler("InitializeMaxlovin", &M::InitializeMaxlovin)
        .handler("InitializeSmallBanner", [](M& m) { m.banner1_.initialize(); })
        .handler("LoadSmallBanner", [](M& m) { m.banner1_.load(); })
        .handler("ShowSmallBanner", [](M& m) { m.banner1_.show(); })
        .handler("HideSmallBanner", [](M& m) { m.banner1_.hide(); })
        .handler("ResetBannerPos", [](M& m, int pos) { m.banner1_.move_to(static_cast<Position>(pos)); })
        .handler("InitializeSmallBanner2", [](M& m) { m.banner2_.initialize(); })
        .handler("LoadSmallBanner2", [](M& m) { m.banner2_.load(); })
        .handler("ShowSmallBanner2", [](M& m) { m.banner2_.show(); })
        .handler("HideSmallBanner2", [](M& m) { m.banner2_.hide(); })
        .handler("ResetBanner2Pos", [](M& m, int pos) { m.banner2_.move_to(static_cast<Position>(pos)); })
        .handler("InitializeMediumBanner", [](M& m) { m.mrec_.initialize(); })
        .handler("LoadMediumBanner", [](M& m) { m.mrec_.load(); })
        .handler("ShowMediumBanner", [](M& m) { m.mrec_.show(); })
        .handler("HideMediumBanner", [](M& m) { m.mrec_.hide(); })
        .handler("ResetMediumBannerPos", [](M& m, int pos) { m.mrec_.move_to(static_cast<Position>(pos)); })
        .handler("LoadAdmobSmallBanner", &M::LoadAdmobSmallBanner)
        .handler("ShowAdmobSmallBanner", static_cast<void (M::*)()>(&M::ShowAdmobSmallBanner))
        .handler("SetBannerPos", &M::SetBannerPos)
        .handler("HideAdmobSmallBanner", &M::HideAdmobSmallBanner)
        .handler("DestroyBannerAd", &M::DestroyBannerAd)
        .handler("InitializeInterstitialAds", [](M& m) { m.lovin_interstitial_.initialize(); })
        .handler("LoadInterstitial", [](M& m) { m.lovin_interstitial_.load(); })
        .handler("ShowInterstitial", &M::ShowInterstitial)
        .handler("ShowAdmobInterstitial", &M::ShowAdmobInterstitial)
        .handler("LoadAdmobInterstitial", [](M& m) { m.admob_interstitial_.request_load(); })
        .handler("DestroyInterstitialAd", [](M& m) { m.admob_interstitial_.destroy(); })
        .handler("setTime1ForInterAds", &M::setTime1ForInterAds)
        .handler("InitializeRewardedAds", &M::InitializeRewardedAds)
        .handler("LoadRewardedVideo", [](M& m) { m.lovin_rewarded_.load(); })
        .handler("EnableNoAdLoaded", &M::EnableNoAdLoaded)
        .handler("DisanleNoAd", &M::DisanleNoAd)
        .handler("InitializeAppOppen", [](M& m) { m.lovin_app_open_.initialize(); })
        .handler("LoadAppOpen", [](M& m) { m.lovin_app_open_.load(); })
        .handler("ShowAppOpen", &M::ShowAppOpen)
        .handler("ShowAppOpenAd2", &M::ShowAppOpenAd2)
        .handler("ShowAppOpenAdBeforeInter", &M::ShowAppOpenAdBeforeInter)
        .handler("setTime1ForAds", &M::setTime1ForAds);
    // The three AdMob app-open slots: "LoadAdmobAppOpenAd", "LoadAdmobAppOpenAd2", ... name the
    // same operation of slots 1, 2 and 3.
    static constexpr const char* kAppOpenSuffix[3] = {"", "2", "3"};
    // Slot numbers start at 1 and the suffix array at 0: n = 2 reads entry 1 and registers
    // "LoadAdmobAppOpenAd2", while slot 1 gets the bare name.
    for (int n = 1; n <= 3; ++n) {
        const std::string suffix = kAppOpenSuffix[n - 1];
        // The slot number is captured by value, since the handlers run long after the loop
        // variable has gone.
        b.handler("LoadAdmobAppOpenAd" + suffix, [n](M& m) { m.app_open_slot(n).request_load(); })
            .handler("ShowAdmobAppOpenAd" + suffix, [n](M& m) { m.show_admob_app_open(n); })
            .handler("DestroyAppOpenAd" + suffix, [n](M& m) { m.app_open_slot(n).destroy(); });
    }
}

bool Ads_Manager::SlotHost::admob_ready() const {
    return broker_.isAdmobInitialized && adsStatus() != AdType::NoAds;
}

// The number is the distance from the first app-open row plus one, so AdmobAppOpen2 gives 1 + 1 =
// 2. Any other slot is ignored.
void Ads_Manager::SlotHost::show_slot(SlotId slot) {
    // Only the AdMob app-open rows show on their first load; their ids run 1, 2, 3 in order.
    if (slot >= SlotId::AdmobAppOpen1 && slot <= SlotId::AdmobAppOpen3)
        broker_.show_admob_app_open(static_cast<int>(slot) - static_cast<int>(SlotId::AdmobAppOpen1) + 1);
}

// Only the AppLovin app-open slot has a further step after loading; loads of other slots end here.
void Ads_Manager::SlotHost::slot_loaded(SlotId slot) {
    if (slot == SlotId::AppLovinAppOpen) broker_.OnAppOpenLoadedEvent();
}

// Passes the close to the format's own step. AdMob slots reach the default branch and need nothing
// more from this function.
void Ads_Manager::SlotHost::slot_dismissed(SlotId slot) {
    switch (slot) {
    case SlotId::AppLovinInterstitial: broker_.OnInterstitialDismissedEvent(); break;
    case SlotId::AppLovinRewarded: broker_.OnRewardedAdDismissedEvent(); break;
    case SlotId::AppLovinAppOpen: broker_.OnAppOpenDismissedEvent(); break;
    default: break;
    }
}
