// The holder of every remote flag. When first started it initialises the services platform,
// fetches the configuration once, copies each key into the field of the same name, and then
// raises "configuration applied", on which the ad manager starts the two ad networks.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/game_local.h"
#include "platform/remote_config.h"

class RemoteConfigurationSetting : public engine::Component {
public:
    // The class-wide fields, one set per game, with their first values (platform/game_local.h).
    struct ClassWide {
        // The live holder; set when first started, never cleared. A second holder (its scene loaded
        // again) destroys its own object when it starts, as the ad manager does.
        engine::Ref<RemoteConfigurationSetting> instance;
    };
    static engine::Ref<RemoteConfigurationSetting>& instance() { return platform::game_local<ClassWide>().instance; }

    // The object of the ad manager that listens for "configuration applied"; without it the
    // event is not raised and the ad networks are not started.
    engine::Ref<engine::GameObject> adsManager;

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

    // Sent with the fetch, filled when the holder starts: what the device reports ...
    struct userAttributes {
        int systemMemoryMB = 0;
        std::string internetReachability;   // "none", "carrier" or "wifi"
    };
    // ... and the app's own version (the build's, engine::app_version()).
    struct appAttributes {
        std::string appVersion;
    };
    userAttributes UserAttributes;
    appAttributes AppAttributes;

    void OnRemoteConfigFetched(const remote_config::ConfigResponse& response);

    // Raised on the main thread after each completed fetch has been copied into the fields.
    // The subscription ends when the returned handle is dropped.
    using ConfigurationApplied = std::function<void(const RemoteConfigurationSetting&)>;
    std::shared_ptr<void> on_configuration_applied(ConfigurationApplied handler);

    static void bind(engine::TypeBinder<RemoteConfigurationSetting>& b);

protected:
    void start() override;

private:
    engine::Routine start_up();
    void subscribe_and_fetch();
    std::shared_ptr<void> fetch_subscription_;
    std::vector<std::weak_ptr<ConfigurationApplied>> applied_handlers_;
};
