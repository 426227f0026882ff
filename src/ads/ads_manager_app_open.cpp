// App-open ads: the AppLovin slot and the three AdMob slots (table rows; slot 1's first-load
// flag is shared with AppLovin), the focus path with its 10-second spacing, and the in-game and
// before-interstitial paths.
#include "ads/ads_manager.h"
#include "config/remote_configuration_setting.h"

using RCS = RemoteConfigurationSetting;

namespace {
applovin::FullScreenEvents& app_open_events(applovin::SdkEvents& e) { return e.app_open; }
}  // namespace

// Load failures of the AppLovin app-open are not handled; the next show requests again.
const AppLovinFullScreenSpec Ads_Manager::kAppOpenSpec = {
    SlotId::AppLovinAppOpen, &app_open_events, &applovin::Sdk::load_app_open_ad,
    &applovin::Sdk::is_app_open_ad_ready, &applovin::Sdk::show_app_open_ad, &Ads_Manager::LovinAppOpen,
    &RCS::AdAppopen, nullptr, nullptr,
    "Initial AppOpen AppLovin", "Load AppOpen AppLovin", nullptr, nullptr, nullptr,
    "AppOpen AD is Clicked", false, &Ads_Manager::OnAppOpenLoadedEvent, &Ads_Manager::OnAppOpenDismissedEvent,
};

namespace {

// The three AdMob slots differ only in unit, first-load flag and first-open key; all three write
// the same log lines.
AdmobFullScreenSpec admob_app_open_row(SlotId id, std::string AdmobId::*unit, bool& (*first_load)(), RemoteKey first_open_key) {
    return {id, unit, nullptr, &RCS::AdAppopen, true, first_load, first_open_key, false,
            "GG >> Admob: AppOpen Ad : LoadRequest", nullptr, "GG >> Admob: AppOpen Ad : failed to load with error: ",
            "GG >> Admob: AppOpen Ad : failed to load : ",
            "GG >> Admob: AppOpen Ad : loaded. Please background the app and return.",
            "GG >> Admob: AppOpen Ad : opened : ", "GG >> Admob: AppOpen Ad : closed : ",
            "GG >> Admob: App open ad recorded an impression : ", "GG >> Admob: App open ad recorded a click : ",
            "GG >> Admob: App open ad failed to show with error: ", "App open ad received a paid event."};
}

}  // namespace

const AdmobFullScreenSpec Ads_Manager::kAdmobAppOpenSpecs[3] = {
    admob_app_open_row(SlotId::AdmobAppOpen1, &AdmobId::ADMOB_AppOpen_AD_ID, []() -> bool& { return Ads_Manager::firstOpen; }, &RCS::FirstAppOpen),
    admob_app_open_row(SlotId::AdmobAppOpen2, &AdmobId::ADMOB_AppOpen_AD_ID2, []() -> bool& { return Ads_Manager::firstOpen2; }, &RCS::FirstAppOpen2),
    admob_app_open_row(SlotId::AdmobAppOpen3, &AdmobId::ADMOB_AppOpen_AD_ID3, []() -> bool& { return Ads_Manager::firstOpen3; }, &RCS::FirstAppOpen3),
};

AdmobFullScreenSlot<admob::AppOpenAd>& Ads_Manager::app_open_slot(int n) {
    return admob_app_opens_[n >= 1 && n <= 3 ? n - 1 : 0];
}

const AdmobFullScreenSlot<admob::AppOpenAd>& Ads_Manager::app_open_slot(int n) const {
    return admob_app_opens_[n >= 1 && n <= 3 ? n - 1 : 0];
}

engine::WallTime Ads_Manager::app_open_expiry(int slot) const { return app_open_slot(slot).expiry(); }

void Ads_Manager::InitializeAppOppen() { lovin_app_open_.initialize(); }
void Ads_Manager::LoadAppOpen() { lovin_app_open_.load(); }

void Ads_Manager::ShowAppOpen() {
    if (consent_notice_up()) return;
    if (!applovin_reachable() || !flag(&RCS::AdAppopen)) return;
    ShowRequest request(*this, "ShowAppOpen");
    if (request.refused()) return;
    engine::log_info("AppOpen AppLovin Show Call");
    if (!lovin_app_open_.ready()) {
        LoadAppOpen();
        return;
    }
    // Like the other full-screen ads, an app-open marks the focus return that follows it, so
    // its own close is never followed at once by another app-open.
    lovin_app_open_.show("Ready To Show AppOpen AppLovin");
}

void Ads_Manager::OnAppOpenLoadedEvent() {
    if (!firstOpen) return;
    firstOpen = false;
    engine::log_info("FirstOpen AppOpen Ad");
    if (flag(&RCS::FirstAppOpen)) ShowAppOpen();
}

void Ads_Manager::OnAppOpenDismissedEvent() {
    LoadAppOpen();
}

void Ads_Manager::show_admob_app_open(int n) {
    if (consent_notice_up()) return;
    if (!isAdmobInitialized || adsStatus == AdType::NoAds) return;
    if (!admob_reachable() || !flag(&RCS::AdAppopen)) return;
    ShowRequest request(*this, "ShowAdmobAppOpenAd");
    if (request.refused()) return;
    engine::log_info("GG >> Admob: AppOpen Ad:ShowCall");
    AdmobFullScreenSlot<admob::AppOpenAd>& slot = app_open_slot(n);
    if (slot.available()) {
        slot.show("GG >> Admob: AppOpen Ad:WillDisplay");
        return;
    }
    engine::log_info("GG >> Admob: AppOpen Ad: No Ad Loaded");
    slot.request_load();
}

void Ads_Manager::LoadAdmobAppOpenAd() { app_open_slot(1).request_load(); }
void Ads_Manager::LoadAdmobAppOpenAd2() { app_open_slot(2).request_load(); }
void Ads_Manager::LoadAdmobAppOpenAd3() { app_open_slot(3).request_load(); }
void Ads_Manager::LoadAdmobOpenAd(const std::string& ID) { app_open_slot(1).load(ID); }
void Ads_Manager::LoadAdmobOpenAd2(const std::string& ID) { app_open_slot(2).load(ID); }
void Ads_Manager::LoadAdmobOpenAd3(const std::string& ID) { app_open_slot(3).load(ID); }
void Ads_Manager::ShowAdmobAppOpenAd() { show_admob_app_open(1); }
void Ads_Manager::ShowAdmobAppOpenAd2() { show_admob_app_open(2); }
void Ads_Manager::ShowAdmobAppOpenAd3() { show_admob_app_open(3); }
void Ads_Manager::DestroyAppOpenAd() { app_open_slot(1).destroy(); }
void Ads_Manager::DestroyAppOpenAd2() { app_open_slot(2).destroy(); }
void Ads_Manager::DestroyAppOpenAd3() { app_open_slot(3).destroy(); }
bool Ads_Manager::IsAppOpenAdAvailable() const { return app_open_slot(1).available(); }
bool Ads_Manager::IsAppOpenAd2Available() const { return app_open_slot(2).available(); }
bool Ads_Manager::IsAppOpenAd3Available() const { return app_open_slot(3).available(); }

void Ads_Manager::on_application_focus(bool has_focus) {
    if (!has_focus) {
        // The ads on screen now are the ones the app lost its focus to.
        focus_lost_at_ = ++moments_;
        for (OnScreen& s : on_screen_) s.covering = true;
        return;
    }
    // The app is in front again: the ads that covered it have gone, whenever their close
    // events arrive.
    std::erase_if(on_screen_, [](const OnScreen& s) { return s.covering; });
    engine::set_audio_paused(false);
    if (firstOpen) return;
    if (OppenApp_Not_Shown) {
        // Consumed by the return it was set for; one set since the focus went (an ad started
        // in the frame another closed) waits for its own return.
        if (not_shown_at_ < focus_lost_at_) OppenApp_Not_Shown = false;
        return;
    }
    if (!isDealayCompleteForAppOpenAds()) return;
    if (!flag(&RCS::InGameAppOpen)) return;
    ShowRequest request(*this, "the focus app-open");
    if (request.refused()) return;
    if (!isAdmobAppOpen) {
        ShowAppOpen();
        return;
    }
    ShowAdmobAppOpenAd();
    if (flag(&RCS::InGameAppOpen2)) {
        ShowAdmobAppOpenAd2();
        if (flag(&RCS::InGameAppOpen3)) ShowAdmobAppOpenAd3();
    }
}

bool Ads_Manager::isDealayCompleteForAppOpenAds() {
    if (ads_time::seconds_between(TimeForAppOpenAds, engine::utc_now()) > 10) {
        setTime1ForAds();
        return true;
    }
    return false;
}

void Ads_Manager::setTime1ForAds() {
    TimeForAppOpenAds = engine::utc_now();
}

void Ads_Manager::ShowAppOpenAd2() {
    if (!flag(&RCS::InGameAppOpen)) return;
    ShowRequest request(*this, "ShowAppOpenAd2");
    if (request.refused()) return;
    if (!isAdmobAppOpen) {
        ShowAppOpen();
        return;
    }
    ShowAdmobAppOpenAd();
    if (flag(&RCS::InGameAppOpen2)) ShowAdmobAppOpenAd2();
    if (flag(&RCS::InGameAppOpen3)) ShowAdmobAppOpenAd3();
}

void Ads_Manager::ShowAppOpenAdBeforeInter() {
    ShowRequest request(*this, "ShowAppOpenAdBeforeInter");
    if (request.refused()) return;
    if (!isAdmobAppOpen) {
        ShowAppOpen();
        return;
    }
    ShowAdmobAppOpenAd();
    if (flag(&RCS::OpenAdBeforeInter2)) ShowAdmobAppOpenAd2();
}
