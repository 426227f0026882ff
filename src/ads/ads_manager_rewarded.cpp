// The AppLovin rewarded slot's row, its show and dismissal, and the one-second no-ad
// notice.
#include "ads/ads_manager.h"

// No remote switch governs rewarded ads.
const AppLovinFullScreenSpec Ads_Manager::kRewardedSpec = {
    .id = SlotId::AppLovinRewarded,
    .format = platform::AdFormat::Rewarded,
    .load = &applovin::Sdk::load_rewarded_ad,
    .ready = &applovin::Sdk::is_rewarded_ad_ready,
    .show = &applovin::Sdk::show_rewarded_ad,
    .on = nullptr,
    .retry_handler = "LoadRewardedVideo",
    .initialize_line = "Initial Reward AppLovin",
    .load_line = "Load Reward AppLovin",
    .loaded_line = "Rewarded ad loaded",
    .load_failed_line = "Rewarded ad failed to load with error code: ",
    .display_failed_line = "Rewarded ad failed to display with error code: ",
    .clicked_line = "Rewarded ad clicked",
    .click_sets_not_shown = true,
};

// The reward event is subscribed here because the slot's row has no entry for it, and before the
// slot is initialized so that the handler is already in place. Without an SDK neither step
// happens.
void Ads_Manager::InitializeRewardedAds() {
    applovin::Sdk* sdk = lovin();
    if (!sdk) return;
    sdk->events().rewarded.on_received_reward.subscribe(
        [self = self()](const std::string& unit, const applovin::Reward& reward, const applovin::AdInfo& info) {
            if (self) self->OnRewardedAdReceivedRewardEvent(unit, reward, info);
        });
    lovin_rewarded_.initialize();
}

void Ads_Manager::ShowRewardedVideo(RewardUserDelegate _delegate) {
    if (consent_pending()) return;
    if (!applovin_reachable()) {
        EnableNoAdLoaded();
        return;
    }
    // The player's own click asks for it: it waits for the quiet time like every show. Its
    // reward is stored now, as a show stores it, so that the one who asked may wrap it
    // (RewardedOffer); the waiting show takes the reward stored when it runs.
    if (click_too_recent()) {
        NotifyReward() = std::move(_delegate);
        held_for_click([this] { ShowRewardedVideo(NotifyReward()); });
        return;
    }
    ShowRequest request(*this, "ShowRewardedVideo");
    if (request.refused()) return;
    engine::log_info("Reward AppLovin Show Call");
    if (lovin_rewarded_.ready()) {
        NotifyReward() = std::move(_delegate);
        lovin_rewarded_.show("Reward AppLovin Will Display");
        return;
    }
    engine::log_info("Reward AppLovin Not Loaded");
    EnableNoAdLoaded();
    lovin_rewarded_.load();
}

void Ads_Manager::OnRewardedAdDismissedEvent() {
    engine::log_info("Rewarded ad dismissed");
    set_not_shown(lovin_rewarded_.last_show());
    lovin_rewarded_.load();
    // The close of an ad shows no app-open: the player is given back the game, not another ad.
}

void Ads_Manager::OnRewardedAdReceivedRewardEvent(const std::string&, const applovin::Reward&, const applovin::AdInfo&) {
    engine::log_info("Rewarded ad received reward");
    engine::give_back_time_scale();
    const RewardUserDelegate& reward = NotifyReward();
    if (reward) reward();
}

void Ads_Manager::EnableNoAdLoaded() {
    engine::GameObject* notice = NoAdLoaded.get();
    if (!notice) return;
    // A notice already up is restarted. Its pending hide is cancelled first, or it would cut the
    // new showing short: a second call 0.6 s after the first hides the notice at 1.6 s, not 1.0 s.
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
