// The AppLovin rewarded slot and the one-second no-ad notice.
#include "ads/ads_manager.h"

void Ads_Manager::InitializeRewardedAds() {
    applovin::Sdk* sdk = lovin();
    if (!sdk) return;
    engine::log_info("Initial Reward AppLovin");
    auto& events = sdk->events().rewarded;
    events.on_loaded.subscribe([self = self()](const std::string&, const applovin::AdInfo&) {
        if (self) self->OnRewardedAdLoadedEvent();
    });
    events.on_load_failed.subscribe([self = self()](const std::string&, const applovin::ErrorInfo& error) {
        if (self) self->OnRewardedAdFailedEvent(error);
    });
    events.on_display_failed.subscribe(
        [self = self()](const std::string&, const applovin::ErrorInfo& error, const applovin::AdInfo&) {
            if (self) self->OnRewardedAdFailedToDisplayEvent(error);
        });
    events.on_clicked.subscribe([self = self()](const std::string&, const applovin::AdInfo&) {
        if (self) self->OnRewardedAdClickedEvent();
    });
    events.on_hidden.subscribe([self = self()](const std::string&, const applovin::AdInfo&) {
        if (self) self->OnRewardedAdDismissedEvent();
    });
    events.on_received_reward.subscribe(
        [self = self()](const std::string& unit, const applovin::Reward& reward, const applovin::AdInfo& info) {
            if (self) self->OnRewardedAdReceivedRewardEvent(unit, reward, info);
        });
    events.on_revenue_paid.subscribe([self = self()](const std::string& unit, const applovin::AdInfo& info) {
        if (self) self->OnAdRevenuePaidEvent(unit, info);
    });
    LoadRewardedVideo();
}

void Ads_Manager::LoadRewardedVideo() {
    applovin::Sdk* sdk = lovin();
    if (!sdk || !applovin_reachable()) return;
    engine::log_info("Load Reward AppLovin");
    sdk->load_rewarded_ad(LovinRewarded);
}

void Ads_Manager::ShowRewardedVideo(RewardUserDelegate _delegate) {
    if (!applovin_reachable()) {
        EnableNoAdLoaded();
        return;
    }
    engine::log_info("Reward AppLovin Show Call");
    applovin::Sdk* sdk = lovin();
    if (sdk && sdk->is_rewarded_ad_ready(LovinRewarded)) {
        OppenApp_Not_Shown = true;
        engine::log_info("Reward AppLovin Will Display");
        NotifyReward = std::move(_delegate);
        sdk->show_rewarded_ad(LovinRewarded);
        return;
    }
    engine::log_info("Reward AppLovin Not Loaded");
    EnableNoAdLoaded();
    LoadRewardedVideo();
}

void Ads_Manager::OnRewardedAdLoadedEvent() {
    engine::log_info("Rewarded ad loaded");
    rewardedRetryAttempt = 0;
}

void Ads_Manager::OnRewardedAdFailedEvent(const applovin::ErrorInfo& error) {
    rewardedRetryAttempt = ads_retry::next_attempt(rewardedRetryAttempt);
    const float delay = ads_retry::back_off_seconds(rewardedRetryAttempt);
    engine::log_info("Rewarded ad failed to load with error code: " + std::string(applovin::error_code_name(error.code)));
    invoke("LoadRewardedVideo", delay);
}

void Ads_Manager::OnRewardedAdFailedToDisplayEvent(const applovin::ErrorInfo& error) {
    engine::log_info("Rewarded ad failed to display with error code: " + std::string(applovin::error_code_name(error.code)));
    LoadRewardedVideo();
}

void Ads_Manager::OnRewardedAdClickedEvent() {
    engine::log_info("Rewarded ad clicked");
    OppenApp_Not_Shown = true;
}

void Ads_Manager::OnRewardedAdDismissedEvent() {
    engine::log_info("Rewarded ad dismissed");
    OppenApp_Not_Shown = true;
    LoadRewardedVideo();
    ShowAppOpenAd2();
}

void Ads_Manager::OnRewardedAdReceivedRewardEvent(const std::string&, const applovin::Reward&, const applovin::AdInfo&) {
    engine::log_info("Rewarded ad received reward");
    engine::set_time_scale(1.0f);
    if (NotifyReward) NotifyReward();
}

void Ads_Manager::EnableNoAdLoaded() {
    engine::GameObject* notice = NoAdLoaded.get();
    if (!notice) return;
    if (notice->active_in_hierarchy()) {
        cancel_invoke("DisanleNoAd");
        notice->set_active(false);
    }
    notice->set_active(true);
    invoke("DisanleNoAd", 1.0f);
}

void Ads_Manager::DisanleNoAd() {
    if (engine::GameObject* notice = NoAdLoaded.get()) notice->set_active(false);
    cancel_invoke("DisanleNoAd");
}
