// Interstitials of both networks: the two slots' table rows, the dismissal steps, the general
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
    const std::int32_t exponent = std::clamp<std::int32_t>(attempt, 0, 6);
    return static_cast<float>(1 << exponent);
}

// One more failure, saturating instead of overflowing.
std::int32_t next_attempt(std::int32_t attempt) {
    return attempt == INT32_MAX ? attempt : attempt + 1;
}

}  // namespace ads_retry

namespace {
applovin::FullScreenEvents& interstitial_events(applovin::SdkEvents& e) { return e.interstitial; }
}  // namespace

const AppLovinFullScreenSpec Ads_Manager::kInterstitialSpec = {
    SlotId::AppLovinInterstitial, &interstitial_events, &applovin::Sdk::load_interstitial,
    &applovin::Sdk::is_interstitial_ready, &applovin::Sdk::show_interstitial, &Ads_Manager::LovinInterstitial,
    &RCS::AdInter, &Ads_Manager::interstitialRetryAttempt, "LoadInterstitial",
    "Initial Inters AppLovin", "Load Inters AppLovin", "Interstitial loaded",
    "Interstitial failed to load with error code: ", "Interstitial failed to display with error code: ",
    "Interstitial Ad is Clicked", true, nullptr, &Ads_Manager::OnInterstitialDismissedEvent,
};

const AdmobFullScreenSpec Ads_Manager::kAdmobInterstitialSpec = {
    SlotId::AdmobInterstitial, &AdmobId::ADMOB_INTERTITIAL_AD_ID, []() -> AdLoadingStatus& { return Ads_Manager::iAdStatus; }, &RCS::AdInter,
    false, nullptr, nullptr, true,
    "GG >> Admob: inter ad :LoadRequest", "GG >> Admob:Interstitial Ad Destroyed.",
    "GG >> Admob:Interstitial Ad failed to load with error: ", "GG >> Admob:Interstitial Ad failed to load.",
    "GG >> Admob:Interstitial Ad loaded.", "GG >> Admob:Interstitial Ad open.", "GG >> Admob: Interstitial Ad closed.",
    "GG >> Admob:Interstitial Ad recorded an impression.", "GG >> Admob:Interstitial Ad recorded a click.",
    "GG >> Admob:Interstitial Ad failed to show with error: ", "Interstitial ad received a paid event.",
};

void Ads_Manager::InitializeInterstitialAds() { lovin_interstitial_.initialize(); }
void Ads_Manager::LoadInterstitial() { lovin_interstitial_.load(); }

void Ads_Manager::OnInterstitialDismissedEvent() {
    if (interReward) {
        interReward = false;
        // Said only when a reward is really paid: the callback is stored and not yet spent.
        if (NotifyReward) {
            engine::log_info("Give Reward On Inter Dismissed");
            NotifyReward();
        }
    }
    engine::log_info("Interstitial dismissed");
    engine::set_time_scale(1.0f);
    LoadInterstitial();
    clear_not_shown_of(lovin_interstitial_.last_show());
    ShowAppOpenAd2();
}

void Ads_Manager::ShowInterstitial() {
    if (consent_notice_up()) return;
    if (!applovin_reachable() || !flag(&RCS::AdInter)) return;
    ShowRequest request(*this, "ShowInterstitial");
    if (request.refused()) return;
    if (flag(&RCS::OpenAdBeforeInter)) ShowAppOpenAdBeforeInter();
    engine::log_info("Inters AppLovin Show Call");
    if (lovin_interstitial_.ready()) {
        lovin_interstitial_.show("Inters AppLovin Will Display");
        return;
    }
    engine::log_info("Inters AppLovin Not Loaded");
    LoadInterstitial();
    if (remote_instance_flag(&RCS::ConvterMaxAdToAdmobAd)) ShowAdmobInterstitial();
}

void Ads_Manager::ShowAdmobInterstitial() {
    if (consent_notice_up()) return;
    if (!isAdmobInitialized || adsStatus == AdType::NoAds || !flag(&RCS::AdInter)) return;
    if (!admob_reachable()) {
        engine::log_info("GG >> Admob:iad:ShowCall:Offline");
        return;
    }
    ShowRequest request(*this, "ShowAdmobInterstitial");
    if (request.refused()) return;
    if (flag(&RCS::OpenAdBeforeInter)) ShowAppOpenAdBeforeInter();
    engine::log_info("GG >> Admob:iad:ShowCall");
    if (admob_interstitial_.available()) {
        admob_interstitial_.show("GG >> Admob:iad:WillDisplay");
        return;
    }
    engine::log_info("GG >> Admob:Interstitial Ad No Inventory.");
    LoadAdmobInterstitial();
}

void Ads_Manager::LoadAdmobInterstitial() { admob_interstitial_.request_load(); }
void Ads_Manager::LoadInterAd(const std::string& ID) { admob_interstitial_.load(ID); }
void Ads_Manager::DestroyInterstitialAd() { admob_interstitial_.destroy(); }
bool Ads_Manager::IsInterstitialAdAvailable() const { return admob_interstitial_.available(); }

bool Ads_Manager::isDealayCompleteForInterAds() {
    if (engine::settings().get_int(StoredKeys::InterInterval) == 1) return true;
    engine::log_info("In Interval");
    if (ads_time::seconds_between(TimeForInterAds, engine::utc_now()) > 15) {
        setTime1ForInterAds();
        return true;
    }
    return false;
}

void Ads_Manager::setTime1ForInterAds() {
    TimeForInterAds = engine::utc_now();
}
