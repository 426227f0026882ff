/*
 * Gives the engine a name for each of the app's component classes, so that components can be
 * created from the names in scene data. The classes' own bind functions describe their settings
 * and handlers; this list only ties class to name.
 */
#include "app/register_app_types.h"

#include "app/ads_consent_first_controller.h"
#include "app/first_time_tutorial.h"
#include "app/intro_script.h"
#include "app/main_menu_handler.h"
#include "app/net_check.h"
#include "app/rewarded_offer.h"
#include "app/save_status.h"
#include "app/session_choices.h"
#include "app/settings_manager.h"
#include "app/small_behaviours.h"
#include "app/sound_manager.h"
#include "app/splash.h"
#include "app/ui_manager.h"

// A new component needs both its header above and a line here. The string is separate from the
// class name, so renaming a class does not rename it for scenes; change the string only together
// with the data that uses it.
void register_app_types() {
    engine::register_type<AdsConsentFirstController>("AdsConsentFirstController");
    engine::register_type<Splash>("Splash");
    engine::register_type<Splashscene>("Splashscene");
    engine::register_type<MainMenuHandler>("MainMenuHandler");
    engine::register_type<SessionChoices>("SessionChoices");
    engine::register_type<SoundManager>("SoundManager");
    engine::register_type<SettingsManager>("SettingsManager");
    engine::register_type<UIManager>("UIManager");
    engine::register_type<GamePlayKeys>("GamePlayKeys");
    engine::register_type<RewardedOffer>("RewardedOffer");
    engine::register_type<NetCheck>("NetCheck");
    engine::register_type<OpenWifiSettings>("OpenWifiSettings");
    engine::register_type<IntroScript>("IntroScript");
    engine::register_type<AutoType>("AutoType");
    engine::register_type<FirstTimeTutorialTacto_Mixed>("FirstTimeTutorialTacto_Mixed");
    engine::register_type<RandomTimeDisplay>("RandomTimeDisplay");
    engine::register_type<Rotation>("Rotation");
    engine::register_type<onenableordisable>("onenableordisable");
    engine::register_type<CrossHairOnEnable>("CrossHairOnEnable");
    engine::register_type<KeepAcrossScenes>("KeepAcrossScenes");
    engine::register_type<SaveStatus>("SaveStatus");
}
