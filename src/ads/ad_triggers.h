// Components that screens carry so ads appear at the right moments without screen code
// calling the ad manager: the gameplay ad break, interstitial slots on panels, banner and
// medium-rectangle display while a panel is visible, and the ad label. Main thread only.
#pragma once

#include <vector>

#include "ads/ads_manager.h"
#include "platform/engine/engine.h"

// The gameplay ad break: when the timer runs out, a notice is shown for 2.2 s and then an
// interstitial is asked for, unless one of the blocking panels is open.
class adCheck : public engine::Component {
public:
    engine::Ref<engine::GameObject> panel;
    std::vector<engine::Ref<engine::GameObject>> checkPanel;
    float timer = 0;
    bool work = false;

    // Runs a pending ad break again (one that ran out while offline).
    void AdCheck();
    void OnTimeComplete();
    void Reset();
    void instertitialAd();

    bool ad_break_pending() const { return isAd; }

    static void bind(engine::TypeBinder<adCheck>& b);

protected:
    void awake() override;
    void update() override;

private:
    engine::Routine forAd();
    static float game_play_ad_time();

    engine::Ref<Ads_Manager> mediation;
    bool isAd = false;
};

// An interstitial slot: which menu, intro or game panel this is; the remote keys decide
// whether it shows and through which network.
class ShowInterstitialAdsScipt : public engine::Component {
public:
    bool IsMainMenuOneAds = false;
    bool IsMainMenuTwoAds = false;
    bool IsMainMenuThreeAds = false;
    bool IsMainMenuFourthAds = false;
    bool IsMainMenuFiveAds = false;
    bool IsMainMenuSixAds = false;
    bool IsExitAds = false;
    bool IsPauesAds = false;
    bool IsLevelFailAds = false;
    bool IsLevelCompleteAds = false;
    bool IsGameOtherAds = false;
    bool IsFirstGameIntroAd = false;
    bool IsSecondGameIntroAd = false;

    static void bind(engine::TypeBinder<ShowInterstitialAdsScipt>& b);

protected:
    void on_enable() override;
};

// Asks for an interstitial (AppLovin first) whenever its panel is shown.
class Show_Admob_InterstitialAd : public engine::Component {
public:
    static void bind(engine::TypeBinder<Show_Admob_InterstitialAd>&) {}

protected:
    void awake() override;
    void on_enable() override;

private:
    engine::Ref<Ads_Manager> mediation;
};

// Shows both AppLovin banners whenever its panel is shown (through the live manager).
class ShowBannerAds : public engine::Component {
public:
    static void bind(engine::TypeBinder<ShowBannerAds>&) {}

protected:
    void on_enable() override;
};

// Shows both AppLovin banners whenever its panel is shown, while online.
class BannerAdz : public engine::Component {
public:
    static void bind(engine::TypeBinder<BannerAdz>&) {}

protected:
    void awake() override;
    void on_enable() override;

private:
    engine::Ref<Ads_Manager> mediation;
};

// Shows the medium rectangle while its panel is visible.
class ShowMediumRectangle : public engine::Component {
public:
    static void bind(engine::TypeBinder<ShowMediumRectangle>&) {}

protected:
    void awake() override;
    void on_enable() override;
    void on_disable() override;

private:
    engine::Ref<Ads_Manager> mediation;
};

// A label that is visible only while the remote configuration allows it.
class Adtext : public engine::Component {
public:
    static void bind(engine::TypeBinder<Adtext>&) {}

protected:
    void on_enable() override;
};
