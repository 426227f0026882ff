// App-open ads: the AppLovin slot and the three AdMob slots (rows; slot 1's first-load
// flag is shared with AppLovin), the focus path with its 10-second spacing, and the in-game and
// before-interstitial paths.
#include "ads/ads_manager.h"
#include "config/remote_configuration_setting.h"

using RCS = RemoteConfigurationSetting;

// Load failures of the AppLovin app-open are not handled; the next show requests again.
const AppLovinFullScreenSpec Ads_Manager::kAppOpenSpec = {
    .id = SlotId::AppLovinAppOpen,
    .format = platform::AdFormat::AppOpen,
    .load = &applovin::Sdk::load_app_open_ad,
    .ready = &applovin::Sdk::is_app_open_ad_ready,
    .show = &applovin::Sdk::show_app_open_ad,
    .on = &RCS::AdAppopen,
    .retry_handler = nullptr,
    .initialize_line = "Initial AppOpen AppLovin",
    .load_line = "Load AppOpen AppLovin",
    .loaded_line = nullptr,
    .load_failed_line = nullptr,
    .display_failed_line = nullptr,
    .clicked_line = "AppOpen AD is Clicked",
    .click_sets_not_shown = false,
};

namespace {

// The three AdMob slots differ only in id, first-load flag and first-open key; all three write
// the same log lines.
constexpr AdmobFullScreenSpec admob_app_open_row(SlotId id, bool& (*first_load)(), RemoteKey first_open_key) {
    return {
        .id = id,
        .format = platform::AdFormat::AppOpen,
        .status = nullptr,
        .on = &RCS::AdAppopen,
        .expires = true,
        .first_load = first_load,
        .first_open_key = first_open_key,
        .events_set_not_shown = false,
        .load_request_line = "GG >> Admob: AppOpen Ad : LoadRequest",
        .destroyed_line = nullptr,
        .load_error_line = "GG >> Admob: AppOpen Ad : failed to load with error: ",
        .load_empty_line = "GG >> Admob: AppOpen Ad : failed to load : ",
        .loaded_line = "GG >> Admob: AppOpen Ad : loaded. Please background the app and return.",
        .opened_line = "GG >> Admob: AppOpen Ad : opened : ",
        .closed_line = "GG >> Admob: AppOpen Ad : closed : ",
        .impression_line = "GG >> Admob: App open ad recorded an impression : ",
        .clicked_line = "GG >> Admob: App open ad recorded a click : ",
        .show_failed_line = "GG >> Admob: App open ad failed to show with error: ",
        .paid_text = "App open ad received a paid event.",
    };
}

}  // namespace

const AdmobFullScreenSpec Ads_Manager::kAdmobAppOpenSpecs[3] = {
    admob_app_open_row(SlotId::AdmobAppOpen1, []() -> bool& { return Ads_Manager::firstOpen(); },
                       &RCS::FirstAppOpen),
    admob_app_open_row(SlotId::AdmobAppOpen2, []() -> bool& { return Ads_Manager::firstOpen2(); },
                       &RCS::FirstAppOpen2),
    admob_app_open_row(SlotId::AdmobAppOpen3, []() -> bool& { return Ads_Manager::firstOpen3(); },
                       &RCS::FirstAppOpen3),
};

// The AdMob app-open slot of a number 1..3 (slot 1 for any other number).
AdmobFullScreenSlot<admob::AppOpenAd>& Ads_Manager::app_open_slot(int n) {
    return admob_app_opens_[n >= 1 && n <= 3 ? n - 1 : 0];
}

const AdmobFullScreenSlot<admob::AppOpenAd>& Ads_Manager::app_open_slot(int n) const {
    return admob_app_opens_[n >= 1 && n <= 3 ? n - 1 : 0];
}

engine::WallTime Ads_Manager::app_open_expiry(int slot) const { return app_open_slot(slot).expiry(); }
bool Ads_Manager::IsAppOpenAdAvailable(int slot) const { return app_open_slot(slot).available(); }

void Ads_Manager::ShowAppOpen() {
    if (consent_pending()) return;
    if (!applovin_reachable() || !flag(&RCS::AdAppopen)) return;
    if (held_for_click([this] { ShowAppOpen(); })) return;
    ShowRequest request(*this, "ShowAppOpen");
    if (request.refused()) return;
    engine::log_info("AppOpen AppLovin Show Call");
    if (!lovin_app_open_.ready()) {
        lovin_app_open_.load();
        return;
    }
    // Like the other full-screen ads, an app-open marks the focus return that follows it, so
    // its own close is never followed at once by another app-open.
    lovin_app_open_.show("Ready To Show AppOpen AppLovin");
}

void Ads_Manager::OnAppOpenLoadedEvent() {
    ClassWide& state = class_wide();
    if (!state.firstOpen) return;
    state.firstOpen = false;
    engine::log_info("FirstOpen AppOpen Ad");
    if (flag(&RCS::FirstAppOpen)) ShowAppOpen();
}

void Ads_Manager::OnAppOpenDismissedEvent() {
    lovin_app_open_.load();
}

void Ads_Manager::show_admob_app_open(int n) {
    if (consent_pending()) return;
    if (!isAdmobInitialized || adsStatus() == AdType::NoAds) return;
    if (!admob_reachable() || !flag(&RCS::AdAppopen)) return;
    if (held_for_click([this, n] { show_admob_app_open(n); })) return;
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

void Ads_Manager::on_application_focus(bool has_focus) {
    ClassWide& state = class_wide();
    if (!has_focus) {
        // The ads on screen now are the ones the app lost its focus to.
        state.focus_lost_at_ = ++state.moments_;
        return;
    }
    engine::set_audio_paused(false);
    if (state.firstOpen) return;
    // A return while a full-screen ad is still up (the player left the app and came back during
    // it, or the ad's close event is still on its way) shows nothing and keeps the mark: the ad's
    // close consumes it (end_full_screen).
    if (full_screen_ad_on_screen()) {
        returned_under_ad_ = true;
        return;
    }
    if (consume_not_shown()) return;
    if (!isDealayCompleteForAppOpenAds()) return;
    if (!flag(&RCS::InGameAppOpen)) return;
    show_focus_app_open();
}

void Ads_Manager::show_focus_app_open() {
    if (held_for_click([this] { show_focus_app_open(); })) return;
    ShowRequest request(*this, "the focus app-open");
    if (request.refused()) return;
    if (!isAdmobAppOpen) {
        ShowAppOpen();
        return;
    }
    // Once a slot shows, the later ones are dropped (one full-screen ad at a time).
    show_admob_app_open(1);
    if (flag(&RCS::InGameAppOpen2)) {
        show_admob_app_open(2);
        if (flag(&RCS::InGameAppOpen3)) show_admob_app_open(3);
    }
}

bool Ads_Manager::consume_not_shown() {
    ClassWide& state = class_wide();
    if (!state.OppenApp_Not_Shown) return false;
    // Consumed by the return it was set for; one set since the focus went (an ad started in the
    // frame another closed) waits for its own return.
    if (state.not_shown_at_ < state.focus_lost_at_) state.OppenApp_Not_Shown = false;
    return true;
}

bool Ads_Manager::isDealayCompleteForAppOpenAds() {
    if (ads_time::seconds_between(TimeForAppOpenAds(), engine::utc_now()) > 10) {
        setTime1ForAds();
        return true;
    }
    return false;
}

void Ads_Manager::setTime1ForAds() {
    TimeForAppOpenAds() = engine::utc_now();
}

void Ads_Manager::ShowAppOpenAd2() {
    if (!flag(&RCS::InGameAppOpen)) return;
    if (held_for_click([this] { ShowAppOpenAd2(); })) return;
    ShowRequest request(*this, "ShowAppOpenAd2");
    if (request.refused()) return;
    if (!isAdmobAppOpen) {
        ShowAppOpen();
        return;
    }
    show_admob_app_open(1);
    if (flag(&RCS::InGameAppOpen2)) show_admob_app_open(2);
    if (flag(&RCS::InGameAppOpen3)) show_admob_app_open(3);
}

void Ads_Manager::ShowAppOpenAdBeforeInter() {
    if (held_for_click([this] { ShowAppOpenAdBeforeInter(); })) return;
    ShowRequest request(*this, "ShowAppOpenAdBeforeInter");
    if (request.refused()) return;
    if (!isAdmobAppOpen) {
        ShowAppOpen();
        return;
    }
    show_admob_app_open(1);
    if (flag(&RCS::OpenAdBeforeInter2)) show_admob_app_open(2);
}
