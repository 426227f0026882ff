// The interstitial slots, the banner and medium-rectangle switches, and the ad label.
#include <array>

#include "ads/ad_triggers.h"
#include "config/remote_configuration_setting.h"

using RCS = RemoteConfigurationSetting;
using Slot = ShowInterstitialAdsScipt;

namespace {

// Pointers to members let one loop pair a component's own switch with the remote switches for the
// same slot. `through_admob` only picks the network once the other two have matched.
struct MenuSlot {
    bool Slot::*enabled;
    bool RCS::*slot_on;
    bool RCS::*through_admob;
};

// Tested in this order; the first row with both switches on decides.
constexpr std::array<MenuSlot, 8> kMenuSlots = {{
    {&Slot::IsMainMenuOneAds, &RCS::FirstMenuAd, &RCS::FirstMenuAdAdmob},
    {&Slot::IsMainMenuTwoAds, &RCS::SecondMenuAd, &RCS::SecondMenuAdAdmob},
    {&Slot::IsMainMenuThreeAds, &RCS::thirdMenuAd, &RCS::thirdMenuAdAdmob},
    {&Slot::IsMainMenuFourthAds, &RCS::FourthMenuAd, &RCS::FourthMenuAdAdmob},
    {&Slot::IsMainMenuFiveAds, &RCS::FiveMenuAd, &RCS::FiveMenuAdAdmob},
    {&Slot::IsMainMenuSixAds, &RCS::SixMenuAd, &RCS::SixMenuAdAdmob},
    {&Slot::IsFirstGameIntroAd, &RCS::FirstGameIntroAd, &RCS::FirstGameIntroAdAdmob},
    {&Slot::IsSecondGameIntroAd, &RCS::SecondGameIntroAd, &RCS::SecondGameIntroAdAdmob},
}};

// These slots have no network choice: a match goes to ShowInterstitial().
struct GameSlot {
    bool Slot::*enabled;
    bool RCS::*slot_on;
};

// Reached only when no menu row matched; here too the first row with both switches on wins.
constexpr std::array<GameSlot, 5> kGameSlots = {{
    {&Slot::IsExitAds, &RCS::IsExitAds},
    {&Slot::IsPauesAds, &RCS::IsPauesAds},
    {&Slot::IsLevelFailAds, &RCS::IsFailAds},
    {&Slot::IsLevelCompleteAds, &RCS::IsCompleteAds},
    {&Slot::IsGameOtherAds, &RCS::IsOtherAds},
}};

}  // namespace

// Requests at most one interstitial each time the component is enabled, and none without both the
// manager and the remote settings. For example, with IsMainMenuOneAds and IsExitAds set here,
// FirstMenuAd off and the remote IsExitAds on, no menu row matches and the exit row calls
// ShowInterstitial().
void ShowInterstitialAdsScipt::on_enable() {
    Ads_Manager* manager = Ads_Manager::instance().get();
    const RCS* holder = RCS::instance().get();
    if (!manager || !holder) return;
    for (const MenuSlot& row : kMenuSlots) {
        // A row that is set on the component but switched off remotely does not end the search;
        // later rows still get their turn.
        if (this->*row.enabled && holder->*row.slot_on) {
            if (holder->*row.through_admob) {
                manager->ShowAdmobInterstitial();
            } else {
                manager->ShowInterstitial();
            }
            return;
        }
    }
    for (const GameSlot& row : kGameSlots) {
        if (this->*row.enabled && holder->*row.slot_on) {
            manager->ShowInterstitial();
            return;
        }
    }
}

void ShowInterstitialAdsScipt::bind(engine::TypeBinder<ShowInterstitialAdsScipt>& b) {
    b.setting("IsMainMenuOneAds", &Slot::IsMainMenuOneAds)
        .setting("IsMainMenuTwoAds", &Slot::IsMainMenuTwoAds)
        .setting("IsMainMenuThreeAds", &Slot::IsMainMenuThreeAds)
        .setting("IsMainMenuFourthAds", &Slot::IsMainMenuFourthAds)
        .setting("IsMainMenuFiveAds", &Slot::IsMainMenuFiveAds)
        .setting("IsMainMenuSixAds", &Slot::IsMainMenuSixAds)
        .setting("IsExitAds", &Slot::IsExitAds)
        .setting("IsPauesAds", &Slot::IsPauesAds)
        .setting("IsLevelFailAds", &Slot::IsLevelFailAds)
        .setting("IsLevelCompleteAds", &Slot::IsLevelCompleteAds)
        .setting("IsGameOtherAds", &Slot::IsGameOtherAds)
        .setting("IsFirstGameIntroAd", &Slot::IsFirstGameIntroAd)
        .setting("IsSecondGameIntroAd", &Slot::IsSecondGameIntroAd);
}

void Show_Admob_InterstitialAd::awake() {
    mediation = engine::find_first_of_type<Ads_Manager>();
}

// The manager found in awake() is used here, so an object enabled without one in the scene does
// nothing.
void Show_Admob_InterstitialAd::on_enable() {
    if (mediation && Ads_Manager::applovin_reachable()) mediation->ShowInterstitial();
}

// Takes the manager from its shared instance at each enabling and does not ask about reachability,
// unlike BannerAdz, which looks it up once and asks first.
void ShowBannerAds::on_enable() {
    if (Ads_Manager* manager = Ads_Manager::instance().get()) {
        manager->ShowSmallBanner();
        manager->ShowSmallBanner2();
    }
}

void BannerAdz::awake() {
    mediation = engine::find_first_of_type<Ads_Manager>();
}

void BannerAdz::on_enable() {
    if (!mediation || !Ads_Manager::applovin_reachable()) return;
    mediation->ShowSmallBanner();
    mediation->ShowSmallBanner2();
}

void ShowMediumRectangle::awake() {
    mediation = engine::find_first_of_type<Ads_Manager>();
}

void ShowMediumRectangle::on_enable() {
    if (mediation && Ads_Manager::applovin_reachable()) mediation->ShowMediumBanner();
}

// Hiding does not depend on reachability, so a rectangle shown earlier is still taken down after
// the connection has gone.
void ShowMediumRectangle::on_disable() {
    if (mediation) mediation->HideMediumBanner();
}

// Sets the active state of the label's own object, so a remote "off" hides it as soon as it is
// enabled. Without a settings holder the label stays as it is.
void Adtext::on_enable() {
    const RCS* holder = RCS::instance().get();
    if (!holder) return;
    game_object().set_active(holder->IsShowAdtext);
}
