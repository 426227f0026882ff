#include "app/ui_manager.h"

#include "app/preference_keys.h"
#include "engagement/quests.h"
#include "platform/touch_input.h"

namespace {

void show(engine::Ref<engine::GameObject>& object, bool visible) {
    if (object) object->set_active(visible);
}

bool shown(const engine::Ref<engine::GameObject>& object) { return object && object->active_self(); }

}  // namespace

void UIManager::start() {
    engine::set_time_scale(1);
    handImage();
}

void UIManager::fixed_update() {
    // The kit is asked per step because fixed_update may run several times, or not at all, in one
    // frame.
    if (touch::has_kit() && touch::kit().key_down_in_step(touch::kKeyB)) ChangeBtn();
}

void UIManager::handImage() {
    if (engine::settings().get_int(StoredKeys::HandImage) > 0) show(HandImage, false);
}

void UIManager::ChangeBtn() {
    show(InventryBtn, true);
    show(BuildBtn, true);
    show(BuildBtnoff, true);
    show(BuildBtnOn, false);
    engine::settings().set_int(StoredKeys::HandImage, 1);
    handImage();
}

void UIManager::OffChangeBtn() {
    show(InventryBtn, false);
    show(BuildBtn, false);
    show(BuildBtnoff, false);
    show(InventryPanel, false);
    show(BuildBtnOn, true);
}

bool UIManager::verdict_shown() const { return shown(failPanel) || shown(completePanel); }
bool UIManager::paused() const { return shown(pausePanel); }

// Each panel freezes game time before it shows, so the interstitial its trigger opens takes the
// screen from a frozen game and gives it back frozen.

// A verdict panel stays the only panel: pausing behind it would freeze nothing new and leave two
// panels to close.
void UIManager::PauseGame() {
    if (verdict_shown()) return;
    engine::set_time_scale(0);
    show(pausePanel, true);
}

void UIManager::ResumeGame() {
    show(pausePanel, false);
    engine::set_time_scale(1);
}

// A level has one verdict, reached while it runs: not a second one, and none behind the pause
// panel, where the level stands frozen.
void UIManager::FailGame() {
    if (verdict_shown() || paused()) return;
    engine::set_time_scale(0);
    show(failPanel, true);
}

void UIManager::CompleteGame() {
    if (verdict_shown() || paused()) return;
    engine::set_time_scale(0);
    show(completePanel, true);
    // One verdict per level, so a completed level counts once for the quests.
    Quillon::report_quest_goal(Quillon::QuestManager::QuestGoals::COMPLETE_MISSION);
}

void UIManager::RestartGame() {
    engine::set_time_scale(1);
    engine::load_scene(engine::active_scene_index());
}

void UIManager::GoHome() {
    // The time scale is not tied to a scene, so it is restored before leaving a paused one.
    engine::set_time_scale(1);
    show(pausePanel, false);
    engine::load_scene("MainMenu");
}

// After the last level there is nowhere to go: the player stays, with time running.
void UIManager::NextLevel() {
    engine::set_time_scale(1);
    // Build indices start at 0: with 5 scenes, index 4 gives next = 5, which is out of range and
    // is logged as index 4.
    const int next = engine::active_scene_index() + 1;
    if (next >= engine::scene_count_in_build()) {
        engine::log_error("NextLevel: no level after build index " + std::to_string(next - 1) + ", staying in '" +
                              engine::active_scene_name() + "'",
                          this);
        return;
    }
    engine::load_scene(next);
}

void UIManager::bind(engine::TypeBinder<UIManager>& b) {
    b.setting("pausePanel", &UIManager::pausePanel)
        .setting("failPanel", &UIManager::failPanel)
        .setting("completePanel", &UIManager::completePanel)
        .setting("InventryPanel", &UIManager::InventryPanel)
        .setting("InventryBtn", &UIManager::InventryBtn)
        .setting("BuildBtn", &UIManager::BuildBtn)
        .setting("BuildBtnOn", &UIManager::BuildBtnOn)
        .setting("BuildBtnoff", &UIManager::BuildBtnoff)
        .setting("HandImage", &UIManager::HandImage);
    b.handler("handImage", &UIManager::handImage)
        .handler("ChangeBtn", &UIManager::ChangeBtn)
        .handler("OffChangeBtn", &UIManager::OffChangeBtn)
        .handler("PauseGame", &UIManager::PauseGame)
        .handler("ResumeGame", &UIManager::ResumeGame)
        .handler("FailGame", &UIManager::FailGame)
        .handler("CompleteGame", &UIManager::CompleteGame)
        .handler("RestartGame", &UIManager::RestartGame)
        .handler("GoHome", &UIManager::GoHome)
        .handler("NextLevel", &UIManager::NextLevel);
}

void GamePlayKeys::update() {
    UIManager* ui = uiManager.get();
    if (!ui) return;
    if (engine::get_key_down(engine::Key::Escape)) ui->PauseGame();
    if (engine::get_key_down(engine::Key::F)) ui->FailGame();
    if (engine::get_key_down(engine::Key::C)) ui->CompleteGame();
    // I (the gamepad's Y) opens and closes the inventory panel while its button is on the HUD.
    engine::GameObject* panel = ui->InventryPanel.get();
    engine::GameObject* button = ui->InventryBtn.get();
    if (engine::get_key_down(engine::Key::I) && panel && button && button->active_in_hierarchy())
        panel->set_active(!panel->active_self());
}

void GamePlayKeys::bind(engine::TypeBinder<GamePlayKeys>& b) { b.setting("uiManager", &GamePlayKeys::uiManager); }
