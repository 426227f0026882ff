/*
 * Button handlers lead the player along a chain of panels: main menu, mode, weather, day or night,
 * elephant, then loading. LevelSelect enters the same chain after storing the level.
 * ElephantSelect ends it by starting the loading counter, which update then advances frame by
 * frame. The coin balance has no field here: it lives in the settings store, and the coin methods
 * read it there, write it through set_coins and redraw the text from the stored value.
 */
#include "app/main_menu_handler.h"

#include "app/coins.h"
#include "app/levels.h"
#include "app/preference_keys.h"
#include "app/sound_manager.h"

namespace {

// An unset panel is skipped, so a scene that leaves one out can still use the handlers that name
// it.
void show(engine::Ref<engine::GameObject>& panel, bool visible) {
    if (panel) panel->set_active(visible);
}

// A link set in the scene wins; the installation's setting is looked up only when the scene's
// value is empty.
void open_link(const std::string& scene_value, const char* installation_key) {
    engine::open_url(scene_value.empty() ? engine::installation_setting(installation_key) : scene_value);
}

}  // namespace

void MainMenuHandler::awake() {
    // The newest menu replaces the earlier one here, so after a scene reload callers of Instance()
    // reach the live menu rather than the one before it.
    Instance() = engine::Ref<MainMenuHandler>(this);
    RefreshCoin();
}

void MainMenuHandler::start() {
    // The time scale belongs to the whole engine, not to a scene, so the menu sets it back to
    // normal speed in case the previous scene changed it.
    engine::set_time_scale(1);
    // Each start of the menu credits 100 coins, so the stored balance has already changed before
    // the player presses a button.
    UpdateCoin(100);
}

void MainMenuHandler::update() { counter_.update(); }

// The store is written first because RefreshCoin reads the balance back from it; in the other
// order the text would show the old amount.
void MainMenuHandler::set_coins(int balance) {
    engine::settings().set_int(PreferenceKeys::coin, balance);
    RefreshCoin();
}

void MainMenuHandler::RefreshCoin() {
    if (_Coin) _Coin->text = std::to_string(engine::settings().get_int(PreferenceKeys::coin));
}

// The second parameter is called shown, not show as in the header, because a parameter named show
// would hide the helper function called here.
void MainMenuHandler::switch_panels(engine::Ref<engine::GameObject>& hide, engine::Ref<engine::GameObject>& shown) {
    show(hide, false);
    show(shown, true);
    SoundManager::play_button_sound();
}

void MainMenuHandler::PlayBtnFun() { switch_panels(MainMenuPanal, ModeSelectionPanal); }
// Moves on to the weather panel but stores nothing. The mode itself is stored by ModeSelection,
// which in turn changes no panel and plays no click, so a mode button needs both handlers.
void MainMenuHandler::ModeSelect() { switch_panels(ModeSelectionPanal, WeatherSelectionPanal); }
void MainMenuHandler::ModeSelection(int mode) { engine::settings().set_int(StoredKeys::Modes, mode); }
void MainMenuHandler::WeatherSelect() { switch_panels(WeatherSelectionPanal, DayNightPanal); }
void MainMenuHandler::DayNightSelect() { switch_panels(DayNightPanal, ElephantSelectionPanal); }

// Copies the scene's display references and timings into a Setup and hands it to the counter.
// Changing countDuration or rotationSpeed afterwards does not alter the Setup already handed over.
void MainMenuHandler::ElephantSelect() {
    switch_panels(ElephantSelectionPanal, LoadingPanal);
    LoadingCounter::Setup setup;
    setup.duration = countDuration;
    setup.done_text = "Complete!";
    // The level the player chose on the main panel ("Level"), else the first.
    setup.next_scene = [] { return levels::scene_of_level(engine::settings().get_int(PreferenceKeys::Level)); };
    setup.text = loadingText;
    setup.fill = fillBar;
    setup.spinner = rotatingImage;
    setup.rotation_speed = rotationSpeed;
    counter_.begin(*this, std::move(setup));
}

// The level is stored before the panels move on, and the loading step at the end of the chain
// reads it back from the same key to pick the scene.
void MainMenuHandler::LevelSelect(int levelNo) {
    engine::settings().set_int(PreferenceKeys::Level, levelNo);
    PlayBtnFun();
}

// Adds to the stored balance, not to the number on screen, so a change made elsewhere in the store
// is counted even if the text has not been redrawn.
void MainMenuHandler::UpdateCoin(int coins) {
    set_coins(add_coins(engine::settings().get_int(PreferenceKeys::coin), coins));
}

void MainMenuHandler::ClaimButton() {
    UpdateCoin(100);
    SoundManager::play_button_sound();
}

// Gives the same 100 coins as ClaimButton but without the click, which suits a reward granted by a
// finished video rather than by a press.
void MainMenuHandler::freecoinEvent() { UpdateCoin(100); }

// Doubles the whole stored balance, not just the last amount claimed.
void MainMenuHandler::rewadedad2XClaim() {
    set_coins(double_coins(engine::settings().get_int(PreferenceKeys::coin)));
}

void MainMenuHandler::SettingBtn() { switch_panels(MainMenuPanal, SettingPanal); }
void MainMenuHandler::SettingCross() { switch_panels(SettingPanal, MainMenuPanal); }
void MainMenuHandler::ExitState() { switch_panels(MainMenuPanal, ExitPanal); }
void MainMenuHandler::ExitStateNo() { switch_panels(ExitPanal, MainMenuPanal); }

void MainMenuHandler::ExitStateYes() {
    engine::quit_application();
    SoundManager::play_button_sound();
}

void MainMenuHandler::RateUs() {
    open_link(RateUsLink, "store_url");
    SoundManager::play_button_sound();
}

void MainMenuHandler::MoreGames() {
    open_link(MoreGamesLink, "developer_url");
    SoundManager::play_button_sound();
}

void MainMenuHandler::PrivacyPolicy() {
    open_link(PrivacyLink, "privacy_url");
    SoundManager::play_button_sound();
}

// These three handlers play the click and change no panel; whatever else their buttons do must be
// bound separately.
void MainMenuHandler::BacktoMainMneu() { SoundManager::play_button_sound(); }
void MainMenuHandler::CrossInternetPanal() { SoundManager::play_button_sound(); }
void MainMenuHandler::ButtonSound() { SoundManager::play_button_sound(); }

// The strings are the names scene data uses for these fields, so renaming a member leaves scenes
// working as long as its string stays the same.
void MainMenuHandler::bind(engine::TypeBinder<MainMenuHandler>& b) {
    b.setting("MainMenuPanal", &MainMenuHandler::MainMenuPanal)
        .setting("ExitPanal", &MainMenuHandler::ExitPanal)
        .setting("ModeSelectionPanal", &MainMenuHandler::ModeSelectionPanal)
        .setting("WeatherSelectionPanal", &MainMenuHandler::WeatherSelectionPanal)
        .setting("DayNightPanal", &MainMenuHandler::DayNightPanal)
        .setting("ElephantSelectionPanal", &MainMenuHandler::ElephantSelectionPanal)
        .setting("SettingPanal", &MainMenuHandler::SettingPanal)
        .setting("LoadingPanal", &MainMenuHandler::LoadingPanal)
        .setting("_Coin", &MainMenuHandler::_Coin)
        .setting("rotatingImage", &MainMenuHandler::rotatingImage)
        .setting("fillBar", &MainMenuHandler::fillBar)
        .setting("loadingText", &MainMenuHandler::loadingText)
        .setting("rotationSpeed", &MainMenuHandler::rotationSpeed)
        .setting("countDuration", &MainMenuHandler::countDuration)
        .setting("RateUsLink", &MainMenuHandler::RateUsLink)
        .setting("MoreGamesLink", &MainMenuHandler::MoreGamesLink)
        .setting("PrivacyLink", &MainMenuHandler::PrivacyLink);
    // Handlers are bound by name for buttons and reward bindings. set_coins and switch_panels are
    // not listed, so scenes can change the balance or the panels only through the handlers here.
    b.handler("RefreshCoin", &MainMenuHandler::RefreshCoin)
        .handler("PlayBtnFun", &MainMenuHandler::PlayBtnFun)
        .handler("ModeSelect", &MainMenuHandler::ModeSelect)
        .handler("ModeSelection", &MainMenuHandler::ModeSelection)
        .handler("WeatherSelect", &MainMenuHandler::WeatherSelect)
        .handler("DayNightSelect", &MainMenuHandler::DayNightSelect)
        .handler("ElephantSelect", &MainMenuHandler::ElephantSelect)
        .handler("LevelSelect", &MainMenuHandler::LevelSelect)
        .handler("UpdateCoin", &MainMenuHandler::UpdateCoin)
        .handler("ClaimButton", &MainMenuHandler::ClaimButton)
        .handler("freecoinEvent", &MainMenuHandler::freecoinEvent)
        .handler("rewadedad2XClaim", &MainMenuHandler::rewadedad2XClaim)
        .handler("SettingBtn", &MainMenuHandler::SettingBtn)
        .handler("SettingCross", &MainMenuHandler::SettingCross)
        .handler("ExitState", &MainMenuHandler::ExitState)
        .handler("ExitStateNo", &MainMenuHandler::ExitStateNo)
        .handler("ExitStateYes", &MainMenuHandler::ExitStateYes)
        .handler("RateUs", &MainMenuHandler::RateUs)
        .handler("MoreGames", &MainMenuHandler::MoreGames)
        .handler("PrivacyPolicy", &MainMenuHandler::PrivacyPolicy)
        .handler("BacktoMainMneu", &MainMenuHandler::BacktoMainMneu)
        .handler("CrossInternetPanal", &MainMenuHandler::CrossInternetPanal)
        .handler("ButtonSound", &MainMenuHandler::ButtonSound);
}
