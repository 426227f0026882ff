#include "app/rewarded_offer.h"

#include "ads/ads_manager.h"
#include "ads/rewarded_loading_ads.h"

void RewardedOffer::Ask(int code) {
    RewardedLoadingAds* panel = loadingAds ? loadingAds.get() : RewardedLoadingAds::ins().get();
    if (!panel) {
        engine::log_warning("RewardedOffer on '" + game_object().path() + "': no reward panel is live", this);
        return;
    }
    // The broker keeps the callback of the video it puts on screen. Clearing it for the length
    // of this call tells whether this request stored one; otherwise the earlier one comes back
    // untouched (its copies share one grant).
    Ads_Manager::RewardUserDelegate earlier = Ads_Manager::NotifyReward();
    Ads_Manager::NotifyReward() = nullptr;
    panel->setvalue(code);
    if (!Ads_Manager::NotifyReward()) {
        Ads_Manager::NotifyReward() = earlier;
        return;
    }
    Ads_Manager::NotifyReward() = Ads_Manager::RewardUserDelegate(
        [hook = Ads_Manager::NotifyReward(), grants = onRewarded, path = game_object().path()] {
            hook();
            engine::log_info("Rewarded offer '" + path + "' grants its reward");
            for (const engine::HandlerBinding& grant : grants) engine::run_binding(grant);
        });
}

void RewardedOffer::bind(engine::TypeBinder<RewardedOffer>& b) {
    b.setting("loadingAds", &RewardedOffer::loadingAds)
        .setting("onRewarded", &RewardedOffer::onRewarded)
        .handler("Ask", &RewardedOffer::Ask);
}
