// Interstitials of both networks: the two slots' rows, the dismissal steps, the general
// show with its fallback, and the pacing query.
#include <algorithm>
#include <climits>

#include "ads/ads_manager.h"
#include "app/preference_keys.h"
#include "config/remote_configuration_setting.h"

using RCS = RemoteConfigurationSetting;

namespace ads_retry {

// Seconds before the next load after `attempt` consecutive failures: 2^min(6, attempt).
float back_off_seconds(std::int32_t attempt) {
    // Attempt 1 gives 2 seconds, 3 gives 8, and 6 or more gives 64; zero or a negative count gives
    // 1. The clamp also keeps the shift within the range of an int.
    const std::int32_t exponent = std::clamp<std::int32_t>(attempt, 0, 6);
    return static_cast<float>(1 << exponent);
}

// One more failure, saturating instead of overflowing.
std::int32_t next_attempt(std::int32_t attempt) {
    // Adding one to INT32_MAX would be undefined behaviour. Stopping there does not change the
    // wait, which is already at its cap from attempt 6 on.
    return attempt == INT32_MAX ? attempt : attempt + 1;
}

}  // namespace ads_retry

const AppLovinFullScreenSpec Ads_Manager::kInterstitialSpec = {
    .id = SlotId::AppLovinInterstitial,
    .format = platform::AdFormat::Interstitial,
    .load = &applovin::Sdk::load_interstitial,
    .ready = &applovin::Sdk::is_interstitial_ready,
    .show = &applovin::Sdk::show_interstitial,
    .on = &RCS::AdInter,
    .retry_handler = "LoadInterstitial",
    .initialize_line = "Initial Inters AppLovin",
    .load_line = "Load Inters AppLovin",
    .loaded_line = "Interstitial loaded",
    .load_failed_line = "Interstitial failed to load with error code: ",
    .display_failed_line = "Interstitial failed to display with error code: ",
    .clicked_line = "Interstitial Ad is Clicked",
    .click_sets_not_shown = true,
};

const AdmobFullScreenSpec Ads_Manager::kAdmobInterstitialSpec = {
    .id = SlotId::AdmobInterstitial,
    .format = platform::AdFormat::Interstitial,
    .status = []() -> AdLoadingStatus& { return Ads_Manager::iAdStatus(); },
    .on = &RCS::AdInter,
    .expires = false,
    .first_load = nullptr,
    .first_open_key = nullptr,
    .events_set_not_shown = true,
    .load_request_line = "GG >> Admob: inter ad :LoadRequest",
    .destroyed_line = "GG >> Admob:Interstitial Ad Destroyed.",
    .load_error_line = "GG >> Admob:Interstitial Ad failed to load with error: ",
    .load_empty_line = "GG >> Admob:Interstitial Ad failed to load.",
    .loaded_line = "GG >> Admob:Interstitial Ad loaded.",
    .opened_line = "GG >> Admob:Interstitial Ad open.",
    .closed_line = "GG >> Admob: Interstitial Ad closed.",
    .impression_line = "GG >> Admob:Interstitial Ad recorded an impression.",
    .clicked_line = "GG >> Admob:Interstitial Ad recorded a click.",
    .show_failed_line = "GG >> Admob:Interstitial Ad failed to show with error: ",
    .paid_text = "Interstitial ad received a paid event.",
};

void Ads_Manager::OnInterstitialDismissedEvent() {
    ClassWide& state = class_wide();
    if (state.interReward) {
        state.interReward = false;
        // Said only when a reward is really paid: the callback is stored and not yet spent.
        if (state.NotifyReward) {
            engine::log_info("Give Reward On Inter Dismissed");
            state.NotifyReward();
        }
    }
    engine::log_info("Interstitial dismissed");
    engine::give_back_time_scale();
    lovin_interstitial_.load();
    clear_not_shown_of(lovin_interstitial_.last_show());
    // The close of an ad shows no app-open: the player is given back the game, not another ad.
}

void Ads_Manager::ShowInterstitial() {
    if (consent_pending()) return;
    if (!applovin_reachable() || !flag(&RCS::AdInter)) return;
    if (held_for_click([this] { ShowInterstitial(); })) return;
    ShowRequest request(*this, "ShowInterstitial");
    if (request.refused()) return;
    if (flag(&RCS::OpenAdBeforeInter)) {
        ShowAppOpenAdBeforeInter();
        // An app-open that showed is this request's ad: the interstitial is not put over it.
        if (full_screen_blocks("ShowInterstitial")) return;
    }
    engine::log_info("Inters AppLovin Show Call");
    if (lovin_interstitial_.ready()) {
        lovin_interstitial_.show("Inters AppLovin Will Display");
        return;
    }
    engine::log_info("Inters AppLovin Not Loaded");
    lovin_interstitial_.load();
    // The app-open path of this request has run already: the fallback does not run it again.
    if (remote_instance_flag(&RCS::ConvterMaxAdToAdmobAd)) show_admob_interstitial(false);
}

void Ads_Manager::ShowAdmobInterstitial() { show_admob_interstitial(flag(&RCS::OpenAdBeforeInter)); }

void Ads_Manager::show_admob_interstitial(bool app_open_first) {
    if (consent_pending()) return;
    if (!isAdmobInitialized || adsStatus() == AdType::NoAds || !flag(&RCS::AdInter)) return;
    if (!admob_reachable()) {
        engine::log_info("GG >> Admob:iad:ShowCall:Offline");
        return;
    }
    if (held_for_click([this, app_open_first] { show_admob_interstitial(app_open_first); })) return;
    ShowRequest request(*this, "ShowAdmobInterstitial");
    if (request.refused()) return;
    if (app_open_first) {
        ShowAppOpenAdBeforeInter();
        if (full_screen_blocks("ShowAdmobInterstitial")) return;
    }
    engine::log_info("GG >> Admob:iad:ShowCall");
    if (admob_interstitial_.available()) {
        admob_interstitial_.show("GG >> Admob:iad:WillDisplay");
        return;
    }
    engine::log_info("GG >> Admob:Interstitial Ad No Inventory.");
    LoadAdmobInterstitial();
}

void Ads_Manager::LoadAdmobInterstitial() { admob_interstitial_.request_load(); }
bool Ads_Manager::IsInterstitialAdAvailable() const { return admob_interstitial_.available(); }

bool Ads_Manager::isDealayCompleteForInterAds() {
    if (engine::settings().get_int(StoredKeys::InterInterval) == 1) return true;
    engine::log_info("In Interval");
    if (ads_time::seconds_between(TimeForInterAds(), engine::utc_now()) > 15) {
        setTime1ForInterAds();
        return true;
    }
    return false;
}

void Ads_Manager::setTime1ForInterAds() {
    TimeForInterAds() = engine::utc_now();
}
