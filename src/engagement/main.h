// The kit's hub: holds the menu screen and the three windows, shows one window at a time and
// brings the menu back when a window closes, and runs the daily reward's 24-hour timer (it
// opens the daily rewards window by itself when a reward is due).
#pragma once

#include "platform/engine/engine.h"
#include "platform/game_local.h"

namespace Quillon {

class DailyRewardsWindow;
class QuestWindow;
class SpinWheelController;

class Main : public engine::Component {
public:
    // The class-wide fields, one set per game, with their first values (platform/game_local.h).
    struct ClassWide {
        engine::Ref<Main> instance;
    };
    static engine::Ref<Main>& instance() { return platform::game_local<ClassWide>().instance; }

    engine::Ref<engine::GameObject> MainMenu;
    engine::Ref<Quillon::DailyRewardsWindow> DailyRewardsWindow;
    engine::Ref<Quillon::QuestWindow> QuestWindow;
    engine::Ref<Quillon::SpinWheelController> SpinWheelWindow;
    engine::Ref<engine::Text> rewardTimerText;
    // The reset and test controls; shown only when the installation sets "developer_panel" to
    // "true", so a player never wipes the store by a tap.
    engine::Ref<engine::GameObject> DeveloperPanel;
    engine::WallTime nextRewardTime;
    bool rewardAvailable = false;

    void ShowDailyRewardsWindow(bool isTrue);
    void ShowQuestWindow(bool isTrue);
    void ShowSpinWheelWindow(bool isTrue);
    void ShowMainMenu(bool isTrue);
    void OnClickDailyRewardsButton();
    void OnClickQuestButton();
    void OnClickSpinwheelButton();

    void UpdateRewardTimerText();
    void CheckAndShowDailyReward();
    void OnClickCollectDailyRewards();
    void OnClickNextButton();
    void OnClickResetDailyRewardsButton();

    void OnClickFinishMission();
    void OnClickKillEnemy();
    void OnClickUpgradeHero();
    void OnClickResetQuest();

    static void bind(engine::TypeBinder<Main>& b);

protected:
    void awake() override;
    void on_enable() override;
    void update() override;
};

}  // namespace Quillon
