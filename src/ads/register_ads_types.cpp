/*
 * Ties each ad component type to a fixed text name in the engine's type registry, one call per
 * type. The names are plain strings, so renaming a class does not change the name that scenes look
 * up.
 */
#include "ads/register_ads_types.h"

#include "ads/ad_triggers.h"
#include "ads/ads_manager.h"
#include "ads/rewarded_loading_ads.h"
#include "ads/rewarded_video_adz.h"

void register_ads_types() {
    engine::register_type<Ads_Manager>("Ads_Manager");
    engine::register_type<RewardedVideoAdz>("RewardedVideoAdz");
    engine::register_type<RewardedLoadingAds>("RewardedLoadingAds");
    engine::register_type<adCheck>("adCheck");
    engine::register_type<ShowInterstitialAdsScipt>("ShowInterstitialAdsScipt");
    engine::register_type<Show_Admob_InterstitialAd>("Show_Admob_InterstitialAd");
    engine::register_type<ShowBannerAds>("ShowBannerAds");
    engine::register_type<BannerAdz>("BannerAdz");
    engine::register_type<ShowMediumRectangle>("ShowMediumRectangle");
    engine::register_type<Adtext>("Adtext");
}
