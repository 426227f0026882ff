// The gameplay scene's screen controller: pause, fail and complete panels with game time
// frozen behind them, restart, home and next level, the normal and build control sets, and the
// hand hint over the build control until the player has used it once.
#pragma once

#include "platform/engine/engine.h"

class UIManager : public engine::Component {
public:
    engine::Ref<engine::GameObject> pausePanel;
    engine::Ref<engine::GameObject> failPanel;
    engine::Ref<engine::GameObject> completePanel;
    engine::Ref<engine::GameObject> InventryPanel;
    engine::Ref<engine::GameObject> InventryBtn;
    engine::Ref<engine::GameObject> BuildBtn;
    engine::Ref<engine::GameObject> BuildBtnOn;
    engine::Ref<engine::GameObject> BuildBtnoff;
    engine::Ref<engine::GameObject> HandImage;

    void handImage();
    void ChangeBtn();
    void OffChangeBtn();
    void PauseGame();
    void ResumeGame();
    void FailGame();
    void CompleteGame();
    void RestartGame();
    void GoHome();
    void NextLevel();

    // The level has failed or completed: its rules stop, and no other panel opens over the
    // verdict. Only restart, home or next level leave it (they load a scene).
    bool level_over() const { return verdict_shown(); }

    static void bind(engine::TypeBinder<UIManager>& b);

protected:
    void start() override;
    void fixed_update() override;

private:
    bool verdict_shown() const;
    bool paused() const;
};

// Keys of the gameplay scene until the level rules arrive: Escape pauses, F fails the level,
// C completes it (through the scene's UIManager), I shows or hides the inventory panel while
// its button is on the HUD (in build mode).
class GamePlayKeys : public engine::Component {
public:
    engine::Ref<UIManager> uiManager;
    static void bind(engine::TypeBinder<GamePlayKeys>& b);

protected:
    void update() override;
};
