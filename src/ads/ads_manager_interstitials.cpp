// Interstitials of both networks: the AppLovin slot with its load back-off, the AdMob slot,
// the general show with its fallback, and the pacing query.
#include <algorithm>
#include <climits>

#include "ads/ad_revenue.h"
#include "ads/ads_manager.h"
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

void Ads_Manager::InitializeInterstitialAds() {
    applovin::Sdk* sdk = lovin();
    if (!sdk) return;
    engine::log_info("Initial Inters AppLovin");
    auto& events = sdk->events().interstitial;
    events.on_loaded.subscribe([self = self()](const std::string&, const applovin::AdInfo&) {
        if (self) self->OnInterstitialLoadedEvent();
    });
    events.on_load_failed.subscribe([self = self()](const std::string&, const applovin::ErrorInfo& error) {
        if (self) self->OnInterstitialFailedEvent(error);
    });
    events.on_display_failed.subscribe(
        [self = self()](const std::string&, const applovin::ErrorInfo& error, const applovin::AdInfo&) {
            if (self) self->InterstitialFailedToDisplayEvent(error);
        });
    events.on_hidden.subscribe([self = self()](const std::string&, const applovin::AdInfo&) {
        if (self) self->OnInterstitialDismissedEvent();
    });
    events.on_revenue_paid.subscribe([self = self()](const std::string& unit, const applovin::AdInfo& info) {
        if (self) self->OnAdRevenuePaidEvent(unit, info);
    });
    events.on_clicked.subscribe([self = self()](const std::string&, const applovin::AdInfo&) {
        if (self) self->OnInterstitialAdClickedEvent();
    });
    LoadInterstitial();
}

void Ads_Manager::LoadInterstitial() {
    applovin::Sdk* sdk = lovin();
    if (!sdk || !flag(&RCS::AdInter) || !applovin_reachable()) return;
    engine::log_info("Load Inters AppLovin");
    sdk->load_interstitial(LovinInterstitial);
}

void Ads_Manager::OnInterstitialLoadedEvent() {
    engine::log_info("Interstitial loaded");
    interstitialRetryAttempt = 0;
}

void Ads_Manager::OnInterstitialFailedEvent(const applovin::ErrorInfo& error) {
    interstitialRetryAttempt = ads_retry::next_attempt(interstitialRetryAttempt);
    const float delay = ads_retry::back_off_seconds(interstitialRetryAttempt);
    engine::log_info("Interstitial failed to load with error code: " + std::string(applovin::error_code_name(error.code)));
    invoke("LoadInterstitial", delay);
}

void Ads_Manager::InterstitialFailedToDisplayEvent(const applovin::ErrorInfo& error) {
    engine::log_info("Interstitial failed to display with error code: " + std::string(applovin::error_code_name(error.code)));
    LoadInterstitial();
}

void Ads_Manager::OnInterstitialAdClickedEvent() {
    engine::log_info("Interstitial Ad is Clicked");
    OppenApp_Not_Shown = true;
}

void Ads_Manager::OnInterstitialDismissedEvent() {
    if (interReward) {
        engine::log_info("Give Reward On Inter Dismissed");
        interReward = false;
        if (NotifyReward) NotifyReward();
    }
    engine::log_info("Interstitial dismissed");
    engine::set_time_scale(1.0f);
    LoadInterstitial();
    OppenApp_Not_Shown = false;
    ShowAppOpenAd2();
}

void Ads_Manager::ShowInterstitial() {
    if (!applovin_reachable() || !flag(&RCS::AdInter)) return;
    if (flag(&RCS::OpenAdBeforeInter)) ShowAppOpenAdBeforeInter();
    engine::log_info("Inters AppLovin Show Call");
    applovin::Sdk* sdk = lovin();
    if (sdk && sdk->is_interstitial_ready(LovinInterstitial)) {
        OppenApp_Not_Shown = true;
        engine::log_info("Inters AppLovin Will Display");
        sdk->show_interstitial(LovinInterstitial);
        return;
    }
    engine::log_info("Inters AppLovin Not Loaded");
    LoadInterstitial();
    if (remote_instance_flag(&RCS::ConvterMaxAdToAdmobAd)) ShowAdmobInterstitial();
}

void Ads_Manager::ShowAdmobInterstitial() {
    if (!isAdmobInitialized || adsStatus == AdType::NoAds || !flag(&RCS::AdInter)) return;
    if (!admob_reachable()) {
        engine::log_info("GG >> Admob:iad:ShowCall:Offline");
        return;
    }
    if (flag(&RCS::OpenAdBeforeInter)) ShowAppOpenAdBeforeInter();
    engine::log_info("GG >> Admob:iad:ShowCall");
    if (interstitialAd && interstitialAd->can_show()) {
        engine::log_info("GG >> Admob:iad:WillDisplay");
        OppenApp_Not_Shown = true;
        interstitialAd->show();
        return;
    }
    engine::log_info("GG >> Admob:Interstitial Ad No Inventory.");
    LoadAdmobInterstitial();
}

void Ads_Manager::LoadAdmobInterstitial() {
    if (!isAdmobInitialized) return;
    if (IsInterstitialAdAvailable()) return;
    if (iAdStatus == AdLoadingStatus::Loading || adsStatus == AdType::NoAds) return;
    if (!admob_reachable() || !flag(&RCS::AdInter)) return;
    engine::log_info("GG >> Admob: inter ad :LoadRequest");
    iAdStatus = AdLoadingStatus::Loading;
    LoadInterAd(ADMOB_ID.ADMOB_INTERTITIAL_AD_ID);
}

void Ads_Manager::LoadInterAd(const std::string& ID) {
    admob::MobileAds* sdk = mobile_ads();
    if (!sdk) return;
    if (interstitialAd) DestroyInterstitialAd();
    sdk->load_interstitial(ID, CreateAdRequest(),
        [self = self()](std::shared_ptr<admob::InterstitialAd> ad, std::optional<admob::AdError> error) {
            if (!self) return;
            if (error) {
                iAdStatus = AdLoadingStatus::NoInventory;
                engine::log_info("GG >> Admob:Interstitial Ad failed to load with error: " + error->message);
                return;
            }
            if (!ad) {
                iAdStatus = AdLoadingStatus::NoInventory;
                engine::log_info("GG >> Admob:Interstitial Ad failed to load.");
                return;
            }
            iAdStatus = AdLoadingStatus::Loaded;
            engine::log_info("GG >> Admob:Interstitial Ad loaded.");
            self->interstitialAd = ad;
            auto& cb = ad->callbacks;
            cb.on_full_screen_opened = [] {
                iAdStatus = AdLoadingStatus::NotLoaded;
                OppenApp_Not_Shown = true;
                engine::log_info("GG >> Admob:Interstitial Ad open.");
            };
            cb.on_full_screen_closed = [self] {
                iAdStatus = AdLoadingStatus::NotLoaded;
                OppenApp_Not_Shown = true;
                engine::log_info("GG >> Admob: Interstitial Ad closed.");
                if (self) self->LoadAdmobInterstitial();
            };
            cb.on_impression_recorded = [] { engine::log_info("GG >> Admob:Interstitial Ad recorded an impression."); };
            cb.on_clicked = [] {
                engine::log_info("GG >> Admob:Interstitial Ad recorded a click.");
                OppenApp_Not_Shown = true;
            };
            cb.on_full_screen_failed = [](const admob::AdError& e) {
                engine::log_info("GG >> Admob:Interstitial Ad failed to show with error: " + e.message);
            };
            cb.on_paid_event = [](const admob::AdValue& value) {
                engine::log_info(ad_revenue::paid_event_line("Interstitial ad received a paid event.", value));
            };
        });
}

void Ads_Manager::DestroyInterstitialAd() {
    if (!interstitialAd) return;
    engine::log_info("GG >> Admob:Interstitial Ad Destroyed.");
    interstitialAd->destroy();
    interstitialAd.reset();
}

bool Ads_Manager::IsInterstitialAdAvailable() const {
    return interstitialAd && interstitialAd->can_show();
}

bool Ads_Manager::isDealayCompleteForInterAds() {
    if (engine::settings().get_int("InterInterval") == 1) return true;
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
