/*
 * Switches between the menu and the three windows, and derives the daily reward's due state from
 * one stored time. Windows open and close through `show_window`, which brings the menu back on a
 * close, so a caller that wants the menu hidden must hide it last. `awake` has to load or seed the
 * stored times before `on_enable` and `update` compare `nextRewardTime` with the local clock;
 * `rewardAvailable` is recomputed from that comparison on each update. The remaining handlers
 * rewrite stored settings for testing or pass quest events to the live `QuestManager`, if there is
 * one.
 */
#include "engagement/main.h"

#include <chrono>
#include <cstdio>

#include "engagement/daily_rewards.h"
#include "engagement/kit_services.h"
#include "engagement/quests.h"
#include "engagement/spin_wheel.h"

namespace Quillon {

namespace {

const std::string kNextRewardTime = "next_reward_time";
const std::string kSignUpTime = "sign_up_time";

// A template because the window classes are used only through their own `Init` and `game_object`.
// An unset window changes nothing, not even the menu.
template <class Window>
void show_window(Main& hub, const engine::Ref<Window>& window, bool isTrue) {
    Window* w = window.get();
    if (!w) return;
    w->game_object().set_active(isTrue);
    if (isTrue)
        w->Init();
    else
        hub.ShowMainMenu(true);
}

}  // namespace

void Main::awake() {
    instance() = this;

    // The timer's start-up. A stored time that cannot be read counts as due now, as the day
    // number does with an unreadable sign-up time; the stored text is left for inspection.
    engine::StoredSettings& store = engine::settings();
    if (store.has_key(kNextRewardTime)) {
        nextRewardTime = stored_local_time(kNextRewardTime).value_or(engine::local_now());
    } else {
        // First run: the reward is due at once, and storing this moment sends later starts through
        // the branch above.
        rewardAvailable = true;
        nextRewardTime = engine::local_now();
        store_local_time(kNextRewardTime, nextRewardTime);
    }
    // Written only when absent, so a restart does not begin the day count again.
    if (!store.has_key(kSignUpTime)) store_local_time(kSignUpTime, engine::local_now());

    ShowDailyRewardsWindow(false);
    ShowQuestWindow(false);
    ShowSpinWheelWindow(false);
    // Each close above already shows the menu if its window is set; this call covers a scene where
    // none is.
    ShowMainMenu(true);

    if (engine::GameObject* panel = DeveloperPanel.get())
        panel->set_active(engine::installation_setting("developer_panel") == "true");
}

void Main::on_enable() { CheckAndShowDailyReward(); }

void Main::update() { UpdateRewardTimerText(); }

void Main::ShowDailyRewardsWindow(bool isTrue) { show_window(*this, DailyRewardsWindow, isTrue); }
void Main::ShowQuestWindow(bool isTrue) { show_window(*this, QuestWindow, isTrue); }
void Main::ShowSpinWheelWindow(bool isTrue) { show_window(*this, SpinWheelWindow, isTrue); }

void Main::ShowMainMenu(bool isTrue) {
    if (engine::GameObject* menu = MainMenu.get()) menu->set_active(isTrue);
}

// The order matters: closing the other two windows turns the menu on again, so hiding it must come
// last. The two handlers below keep the same rule.
void Main::OnClickDailyRewardsButton() {
    ShowDailyRewardsWindow(true);
    ShowQuestWindow(false);
    ShowSpinWheelWindow(false);
    ShowMainMenu(false);
}

void Main::OnClickQuestButton() {
    ShowQuestWindow(true);
    ShowDailyRewardsWindow(false);
    ShowSpinWheelWindow(false);
    ShowMainMenu(false);
}

void Main::OnClickSpinwheelButton() {
    ShowQuestWindow(false);
    ShowDailyRewardsWindow(false);
    ShowSpinWheelWindow(true);
    ShowMainMenu(false);
}

void Main::UpdateRewardTimerText() {
    using namespace std::chrono;
    // Due only once nothing remains: 0.97 s left is still counting (and reads 00:00:00).
    auto remaining = nextRewardTime - engine::local_now();
    std::string label;
    if (remaining <= remaining.zero()) {
        rewardAvailable = true;
        label = "Reward Ready!";
    } else {
        rewardAvailable = false;
        // Whole seconds for the label only; whole days are not shown: 25 hours left reads 01:00:00.
        long long s = duration_cast<seconds>(remaining).count();
        char text[16];
        // 11107 s gives 3 h, 185 % 60 = 5 min and 7 s: "03:05:07". The remainders keep each field
        // at two digits, so the text fits the buffer.
        std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", (s / 3600) % 24, (s / 60) % 60, s % 60);
        label = text;
    }
    // Runs on every update, so the text is assigned only when the label really changes.
    if (engine::Text* t = rewardTimerText.get(); t && t->text != label) t->text = label;
}

// The flag is recomputed first, since it may be stale after the object was disabled.
void Main::CheckAndShowDailyReward() {
    UpdateRewardTimerText();
    if (rewardAvailable) ShowDailyRewardsWindow(true);
}

void Main::OnClickCollectDailyRewards() {
    if (rewardAvailable)
        ShowDailyRewardsWindow(true);
    else
        engine::log_info("Reward not ready yet!");
}

void Main::OnClickNextButton() {
    Quillon::DailyRewardsWindow* window = DailyRewardsWindow.get();
    if (!window) return;
    int d = window->GetDaysSinceSignUp();
    // With d = 3 the stored sign-up time becomes 72 hours before now. It is stored before
    // `ApplyValues` so the window can work from the new time.
    store_local_time(kSignUpTime, engine::local_now() - std::chrono::hours(24LL * d));
    engine::settings().save();
    window->ApplyValues();
}

void Main::OnClickResetDailyRewardsButton() {
    // Empties the whole store, quest progress and claims included, not just the daily reward's
    // values.
    engine::settings().delete_all();
    if (Quillon::DailyRewardsWindow* window = DailyRewardsWindow.get()) window->ApplyValues();
}

void Main::OnClickFinishMission() {
    if (QuestManager* quests = QuestManager::instance().get()) quests->OnAchieveQuestGoal(QuestManager::QuestGoals::COMPLETE_MISSION);
}
void Main::OnClickKillEnemy() {
    if (QuestManager* quests = QuestManager::instance().get()) quests->OnAchieveQuestGoal(QuestManager::QuestGoals::DESTROY_ENEMY);
}
void Main::OnClickUpgradeHero() {
    if (QuestManager* quests = QuestManager::instance().get()) quests->OnAchieveQuestGoal(QuestManager::QuestGoals::UPGRADE_HERO);
}
void Main::OnClickResetQuest() {
    if (QuestManager* quests = QuestManager::instance().get()) quests->ResetAllDailyQuests();
}

void Main::bind(engine::TypeBinder<Main>& b) {
    b.setting("MainMenu", &Main::MainMenu)
        .setting("DailyRewardsWindow", &Main::DailyRewardsWindow)
        .setting("QuestWindow", &Main::QuestWindow)
        .setting("SpinWheelWindow", &Main::SpinWheelWindow)
        .setting("rewardTimerText", &Main::rewardTimerText)
        .setting("DeveloperPanel", &Main::DeveloperPanel)
        .setting("rewardAvailable", &Main::rewardAvailable)
        .handler("OnClickDailyRewardsButton", &Main::OnClickDailyRewardsButton)
        .handler("OnClickQuestButton", &Main::OnClickQuestButton)
        .handler("OnClickSpinwheelButton", &Main::OnClickSpinwheelButton)
        .handler("UpdateRewardTimerText", &Main::UpdateRewardTimerText)
        .handler("CheckAndShowDailyReward", &Main::CheckAndShowDailyReward)
        .handler("OnClickCollectDailyRewards", &Main::OnClickCollectDailyRewards)
        .handler("OnClickNextButton", &Main::OnClickNextButton)
        .handler("OnClickResetDailyRewardsButton", &Main::OnClickResetDailyRewardsButton)
        .handler("OnClickFinishMission", &Main::OnClickFinishMission)
        .handler("OnClickKillEnemy", &Main::OnClickKillEnemy)
        .handler("OnClickUpgradeHero", &Main::OnClickUpgradeHero)
        .handler("OnClickResetQuest", &Main::OnClickResetQuest);
}

}  // namespace Quillon
