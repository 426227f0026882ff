// The holder of every remote flag. When first started it initialises the services platform,
// fetches the configuration once, copies each key into the field of the same name, and then
// starts the two ad networks through the ad manager.
#pragma once

#include <memory>

#include "platform/engine/engine.h"
#include "platform/remote_config.h"

class Ads_Manager;

class RemoteConfigurationSetting : public engine::Component {
public:
    // The holder that started last; set when first started, never cleared.
    static engine::Ref<RemoteConfigurationSetting> instance;

    engine::Ref<Ads_Manager> adsManager;

    // One field per remote key, named like the key, with its class default.
    bool AdmobIntertital = false;
    bool AdmobBanner = false;
    bool AdmobAppOpen = false;
    bool AdBanner = false;
    bool AdBanner2 = false;
    bool AdMrec = false;
    bool AdInter = false;
    bool AdAppopen = false;
    bool FirstAppOpen = false;
    bool FirstAppOpen2 = false;
    bool FirstAppOpen3 = true;
    bool InGameAppOpen = false;
    bool InGameAppOpen2 = false;
    bool InGameAppOpen3 = true;
    bool AppOpenAd2 = false;
    bool AppOpenAd3 = true;
    bool OpenAdBeforeInter = true;
    bool OpenAdBeforeInter2 = true;
    bool ConvterMaxAdToAdmobAd = false;
    bool FirstMenuAd = false;
    bool SecondMenuAd = false;
    bool thirdMenuAd = false;
    bool FourthMenuAd = false;
    bool FiveMenuAd = false;
    bool SixMenuAd = false;
    bool FirstMenuAdAdmob = false;
    bool SecondMenuAdAdmob = false;
    bool thirdMenuAdAdmob = false;
    bool FourthMenuAdAdmob = false;
    bool FiveMenuAdAdmob = false;
    bool SixMenuAdAdmob = false;
    bool FirstGameIntroAd = false;
    bool SecondGameIntroAd = false;
    bool FirstGameIntroAdAdmob = false;
    bool SecondGameIntroAdAdmob = false;
    bool IsExitAds = true;
    bool IsPauesAds = true;
    bool IsFailAds = true;
    bool IsCompleteAds = true;
    bool IsOtherAds = true;
    bool IsShowAdtext = true;
    float GamePlayAdTime = 0.0f;
    bool GameIntroScene = true;
    // Fetched and held; nothing acts on them.
    bool IsSkipButtonAd = true;
    bool AppOpenInterClose = true;
    // Never fetched: keeps its starting value for the run.
    bool AdBannerAdaptive = false;

    // Sent with the fetch; they carry no fields.
    struct userAttributes {};
    struct appAttributes {};

    void OnRemoteConfigFetched(const remote_config::ConfigResponse& response);

    static void bind(engine::TypeBinder<RemoteConfigurationSetting>& b);

protected:
    void start() override;

private:
    engine::Routine start_up();
    void subscribe_and_fetch();
    std::shared_ptr<void> fetch_subscription_;
};
