// App-open ads: the AppLovin slot, the three AdMob slots with their 4-hour validity, the focus
// path with its 10-second spacing, and the in-game and before-interstitial paths.
#include "ads/ad_revenue.h"
#include "ads/ads_manager.h"
#include "config/remote_configuration_setting.h"

using RCS = RemoteConfigurationSetting;

Ads_Manager::AppOpenSlot Ads_Manager::app_open_slot(int n) {
    switch (n) {
    case 2: return {&appOpenAd2, &ADMOB_ID.ADMOB_AppOpen_AD_ID2, &appOpenExpireTime2, APPOPEN_TIMEOUT2, &firstOpen2, &RCS::FirstAppOpen2};
    case 3: return {&appOpenAd3, &ADMOB_ID.ADMOB_AppOpen_AD_ID3, &appOpenExpireTime3, APPOPEN_TIMEOUT3, &firstOpen3, &RCS::FirstAppOpen3};
    default: return {&appOpenAd, &ADMOB_ID.ADMOB_AppOpen_AD_ID, &appOpenExpireTime, APPOPEN_TIMEOUT, &firstOpen, &RCS::FirstAppOpen};
    }
}

engine::WallTime Ads_Manager::app_open_expiry(int slot) const {
    return *const_cast<Ads_Manager*>(this)->app_open_slot(slot).expiry;
}

void Ads_Manager::InitializeAppOppen() {
    applovin::Sdk* sdk = lovin();
    if (!sdk) return;
    engine::log_info("Initial AppOpen AppLovin");
    auto& events = sdk->events().app_open;
    events.on_hidden.subscribe([self = self()](const std::string&, const applovin::AdInfo&) {
        if (self) self->OnAppOpenDismissedEvent();
    });
    events.on_clicked.subscribe([self = self()](const std::string&, const applovin::AdInfo&) {
        if (self) self->OnAppOpenClickedEvent();
    });
    events.on_revenue_paid.subscribe([self = self()](const std::string& unit, const applovin::AdInfo& info) {
        if (self) self->OnAdRevenuePaidEvent(unit, info);
    });
    events.on_loaded.subscribe([self = self()](const std::string&, const applovin::AdInfo&) {
        if (self) self->OnAppOpenLoadedEvent();
    });
    LoadAppOpen();
}

void Ads_Manager::LoadAppOpen() {
    applovin::Sdk* sdk = lovin();
    if (!sdk || !flag(&RCS::AdAppopen) || !applovin_reachable()) return;
    engine::log_info("Load AppOpen AppLovin");
    sdk->load_app_open_ad(LovinAppOpen);
}

void Ads_Manager::ShowAppOpen() {
    if (!applovin_reachable() || !flag(&RCS::AdAppopen)) return;
    engine::log_info("AppOpen AppLovin Show Call");
    applovin::Sdk* sdk = lovin();
    if (!sdk || !sdk->is_app_open_ad_ready(LovinAppOpen)) {
        LoadAppOpen();
        return;
    }
    engine::log_info("Ready To Show AppOpen AppLovin");
    sdk->show_app_open_ad(LovinAppOpen);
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

void Ads_Manager::OnAppOpenClickedEvent() {
    engine::log_info("AppOpen AD is Clicked");
}

void Ads_Manager::load_app_open_request(int n) {
    if (!isAdmobInitialized || app_open_available(n) || adsStatus == AdType::NoAds) return;
    if (!admob_reachable() || !flag(&RCS::AdAppopen)) return;
    engine::log_info("GG >> Admob: AppOpen Ad : LoadRequest");
    load_app_open(n, *app_open_slot(n).unit);
}

void Ads_Manager::load_app_open(int n, const std::string& ID) {
    admob::MobileAds* sdk = mobile_ads();
    if (!sdk) return;
    if (*app_open_slot(n).ad) destroy_app_open(n);
    sdk->load_app_open(ID, CreateAdRequest(),
        [self = self(), n](std::shared_ptr<admob::AppOpenAd> ad, std::optional<admob::AdError> error) {
            if (!self) return;
            if (error) {
                engine::log_info("GG >> Admob: AppOpen Ad : failed to load with error: " + error->message);
                return;
            }
            if (!ad) {
                engine::log_info("GG >> Admob: AppOpen Ad : failed to load : ");
                return;
            }
            engine::log_info("GG >> Admob: AppOpen Ad : loaded. Please background the app and return.");
            AppOpenSlot slot = self->app_open_slot(n);
            *slot.ad = ad;
            *slot.expiry = engine::local_now() + slot.timeout;
            auto& cb = ad->callbacks;
            cb.on_full_screen_opened = [] { engine::log_info("GG >> Admob: AppOpen Ad : opened : "); };
            cb.on_full_screen_closed = [self, n] {
                engine::log_info("GG >> Admob: AppOpen Ad : closed : ");
                if (self) self->load_app_open_request(n);
            };
            cb.on_impression_recorded = [] { engine::log_info("GG >> Admob: App open ad recorded an impression : "); };
            cb.on_clicked = [] { engine::log_info("GG >> Admob: App open ad recorded a click : "); };
            cb.on_full_screen_failed = [](const admob::AdError& e) {
                engine::log_info("GG >> Admob: App open ad failed to show with error: " + e.message);
            };
            cb.on_paid_event = [](const admob::AdValue& value) {
                engine::log_info(ad_revenue::paid_event_line("App open ad received a paid event.", value));
            };
            if (*slot.first_load) {
                *slot.first_load = false;
                engine::log_info("FirstOpen AppOpen Ad");
                if (self->flag(slot.first_open_key)) self->show_admob_app_open(n);
            }
        });
}

void Ads_Manager::show_admob_app_open(int n) {
    if (!isAdmobInitialized || adsStatus == AdType::NoAds) return;
    if (!admob_reachable() || !flag(&RCS::AdAppopen)) return;
    engine::log_info("GG >> Admob: AppOpen Ad:ShowCall");
    if (app_open_available(n)) {
        engine::log_info("GG >> Admob: AppOpen Ad:WillDisplay");
        (*app_open_slot(n).ad)->show();
        return;
    }
    engine::log_info("GG >> Admob: AppOpen Ad: No Ad Loaded");
    load_app_open_request(n);
}

void Ads_Manager::destroy_app_open(int n) {
    auto& ad = *app_open_slot(n).ad;
    if (!ad) return;
    ad->destroy();
    ad.reset();
}

bool Ads_Manager::app_open_available(int n) const {
    AppOpenSlot slot = const_cast<Ads_Manager*>(this)->app_open_slot(n);
    return *slot.ad && (*slot.ad)->can_show() && engine::local_now() < *slot.expiry;
}

void Ads_Manager::LoadAdmobAppOpenAd() { load_app_open_request(1); }
void Ads_Manager::LoadAdmobAppOpenAd2() { load_app_open_request(2); }
void Ads_Manager::LoadAdmobAppOpenAd3() { load_app_open_request(3); }
void Ads_Manager::LoadAdmobOpenAd(const std::string& ID) { load_app_open(1, ID); }
void Ads_Manager::LoadAdmobOpenAd2(const std::string& ID) { load_app_open(2, ID); }
void Ads_Manager::LoadAdmobOpenAd3(const std::string& ID) { load_app_open(3, ID); }
void Ads_Manager::ShowAdmobAppOpenAd() { show_admob_app_open(1); }
void Ads_Manager::ShowAdmobAppOpenAd2() { show_admob_app_open(2); }
void Ads_Manager::ShowAdmobAppOpenAd3() { show_admob_app_open(3); }
void Ads_Manager::DestroyAppOpenAd() { destroy_app_open(1); }
void Ads_Manager::DestroyAppOpenAd2() { destroy_app_open(2); }
void Ads_Manager::DestroyAppOpenAd3() { destroy_app_open(3); }
bool Ads_Manager::IsAppOpenAdAvailable() const { return app_open_available(1); }
bool Ads_Manager::IsAppOpenAd2Available() const { return app_open_available(2); }
bool Ads_Manager::IsAppOpenAd3Available() const { return app_open_available(3); }

void Ads_Manager::on_application_focus(bool has_focus) {
    if (!has_focus) return;
    engine::set_audio_paused(false);
    if (firstOpen) return;
    if (OppenApp_Not_Shown) {
        OppenApp_Not_Shown = false;
        return;
    }
    if (!isDealayCompleteForAppOpenAds()) return;
    if (!flag(&RCS::InGameAppOpen)) return;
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
    if (!isAdmobAppOpen) {
        ShowAppOpen();
        return;
    }
    ShowAdmobAppOpenAd();
    if (flag(&RCS::InGameAppOpen2)) ShowAdmobAppOpenAd2();
    if (flag(&RCS::InGameAppOpen3)) ShowAdmobAppOpenAd3();
}

void Ads_Manager::ShowAppOpenAdBeforeInter() {
    if (!isAdmobAppOpen) {
        ShowAppOpen();
        return;
    }
    ShowAdmobAppOpenAd();
    if (flag(&RCS::OpenAdBeforeInter2)) ShowAdmobAppOpenAd2();
}
