/*
 * Keeps a reward code in the settings and passes it on: setvalue writes the code, then updatepref
 * reads it back and gives it to the router held in RewardedVideoAdz::ins().
 */
#include "ads/rewarded_loading_ads.h"

#include "app/preference_keys.h"
#include "ads/rewarded_video_adz.h"

void RewardedLoadingAds::on_enable() {
    ins() = engine::Ref<RewardedLoadingAds>(this);
    engine::set_time_scale(1.0f);
}

void RewardedLoadingAds::setvalue(int value) {
    engine::log_info("rewardcall");
    engine::settings().set_int(StoredKeys::Reward, value);
    updatepref();
    engine::log_info("#TEMPFIX:");
}

// Takes the code from the settings and not from an argument, so calling this handler alone repeats
// the last stored request. Without a live router nothing is routed.
void RewardedLoadingAds::updatepref() {
    const int code = engine::settings().get_int(StoredKeys::Reward);
    if (RewardedVideoAdz* router = RewardedVideoAdz::ins().get()) router->route(code);
    engine::log_info("adcallllReward");
}

void RewardedLoadingAds::bind(engine::TypeBinder<RewardedLoadingAds>& b) {
    b.setting("SliderBar", &RewardedLoadingAds::SliderBar)
        .setting("loadingTxt", &RewardedLoadingAds::loadingTxt)
        .setting("Loading_Time", &RewardedLoadingAds::Loading_Time);
    b.handler("setvalue", &RewardedLoadingAds::setvalue)
        .handler("updatepref", &RewardedLoadingAds::updatepref)
        .handler("rewardshowstart", &RewardedLoadingAds::rewardshowstart);
}
