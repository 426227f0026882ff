// The main menu: owns the coin balance and its text, switches the menu's panels, stores the
// mode and level choices for the gameplay scene, opens the store, developer and privacy pages,
// and runs the loading counter that leads to the chosen level ("GamePlay" for the first).
#pragma once

#include <string>

#include "app/loading_counter.h"
#include "platform/engine/engine.h"
#include "platform/game_local.h"

class MainMenuHandler : public engine::Component {
public:
    // The class-wide fields, one set per game, with their first values (platform/game_local.h).
    struct ClassWide {
        // The menu handler created last (set when created, never cleared).
        engine::Ref<MainMenuHandler> Instance;
    };
    static engine::Ref<MainMenuHandler>& Instance() { return platform::game_local<ClassWide>().Instance; }

    engine::Ref<engine::GameObject> MainMenuPanal;
    engine::Ref<engine::GameObject> ExitPanal;
    engine::Ref<engine::GameObject> ModeSelectionPanal;
    engine::Ref<engine::GameObject> WeatherSelectionPanal;
    engine::Ref<engine::GameObject> DayNightPanal;
    engine::Ref<engine::GameObject> ElephantSelectionPanal;
    engine::Ref<engine::GameObject> SettingPanal;
    engine::Ref<engine::GameObject> LoadingPanal;
    engine::Ref<engine::Text> _Coin;
    engine::Ref<engine::GameObject> rotatingImage;
    engine::Ref<engine::Image> fillBar;
    engine::Ref<engine::Text> loadingText;
    float rotationSpeed = 180;
    float countDuration = 5;
    // Empty in the scene: the installation's "store_url", "developer_url", "privacy_url".
    std::string RateUsLink;
    std::string MoreGamesLink;
    std::string PrivacyLink;

    void RefreshCoin();
    void PlayBtnFun();
    void ModeSelect();
    void ModeSelection(int mode);
    void WeatherSelect();
    void DayNightSelect();
    void ElephantSelect();
    void LevelSelect(int levelNo);
    void UpdateCoin(int coins);
    void ClaimButton();
    void freecoinEvent();
    void rewadedad2XClaim();
    void SettingBtn();
    void SettingCross();
    void ExitState();
    void ExitStateNo();
    void ExitStateYes();
    void RateUs();
    void MoreGames();
    void PrivacyPolicy();
    void BacktoMainMneu();
    void CrossInternetPanal();
    void ButtonSound();

    bool countingDone() const { return counter_.counting_done(); }

    static void bind(engine::TypeBinder<MainMenuHandler>& b);

protected:
    void awake() override;
    void start() override;
    void update() override;

private:
    void set_coins(int balance);
    void switch_panels(engine::Ref<engine::GameObject>& hide, engine::Ref<engine::GameObject>& show);

    LoadingCounter counter_;
};
