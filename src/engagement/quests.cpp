/*
 * Counts quest events in the stored settings and shows them as rows that can be claimed. An event
 * reaches `OnAchieveQuestGoal`, which raises the stored value of each quest with that goal;
 * `QuestWindow` then builds one row per quest, and `QuestItem` copies its quest and reads progress
 * and claim from the store. A row's buttons climb to the window above it, which marks, pays and
 * rebuilds on a claim, or leads the player to the goal. Quests are found by position but stored
 * under their `index`, so the two must agree.
 */
#include "engagement/quests.h"

#include <algorithm>

#include "engagement/kit_services.h"
#include "engagement/main.h"

namespace Quillon {

namespace {

// Quest 2 is stored under "quest_value_2" and "quest_claimed_2". Changing an index in the data
// therefore attaches the quest to another quest's saved progress.
std::string value_key(int index) { return "quest_value_" + std::to_string(index); }
std::string claimed_key(int index) { return "quest_claimed_" + std::to_string(index); }

// Null without a store or for a position outside the list. The pointer goes into the store's
// vector, so callers copy the quest rather than keep the pointer.
const QuestManager::Quest* quest_at(int position) {
    QuestManager* store = QuestManager::instance().get();
    if (!store || position < 0 || position >= static_cast<int>(store->quests.size())) return nullptr;
    return &store->quests[static_cast<std::size_t>(position)];
}

}  // namespace

std::string goal_name(QuestManager::QuestGoals goal) {
    switch (goal) {
        case QuestManager::QuestGoals::COMPLETE_MISSION: return "COMPLETE_MISSION";
        case QuestManager::QuestGoals::DESTROY_ENEMY: return "DESTROY_ENEMY";
        case QuestManager::QuestGoals::UPGRADE_HERO: return "UPGRADE_HERO";
        case QuestManager::QuestGoals::COLLECT_DAILY_REWARDS: return "COLLECT_DAILY_REWARDS";
    }
    // Reached only by a number cast to the enum that matches no enumerator; `GoQuest` takes the
    // empty name as a sign to stop.
    return {};
}

void report_quest_goal(QuestManager::QuestGoals goal) {
    if (QuestManager* store = QuestManager::instance().get()) store->OnAchieveQuestGoal(goal);
}

void read_setting(const engine::SettingValue& v, QuestManager::RewardItem& out) {
    if (!v.is_object()) throw engine::SettingError("expected {\"type\": 0..3, \"icon\": PICTURE, \"count\": N}");
    // "type" and "icon" may be left out and then keep the values already in `out`; "count" is read
    // without such a check.
    if (v.has("type")) engine::read_setting(v.member("type"), out.type);
    if (v.has("icon")) engine::read_setting(v.member("icon"), out.icon);
    engine::read_setting(v.member("count"), out.count);
}

void read_setting(const engine::SettingValue& v, QuestManager::Quest& out) {
    if (!v.is_object()) throw engine::SettingError("expected a quest {\"index\", \"goal\", \"maxValue\", \"description\", \"rewards\"}");
    engine::read_setting(v.member("index"), out.index);
    engine::read_setting(v.member("goal"), out.goal);
    engine::read_setting(v.member("maxValue"), out.maxValue);
    engine::read_setting(v.member("description"), out.description);
    read_setting(v.member("rewards"), out.rewards);
    // Checked after reading because the enum can hold any 32-bit number, while the switches on it
    // know only 0 to 3.
    if (static_cast<int>(out.goal) < 0 || static_cast<int>(out.goal) > 3)
        throw engine::SettingError("\"goal\" must be 0 to 3");
}

void QuestManager::awake() {
    instance() = this;
    // A mismatch is only logged and the list stays as loaded. A quest with index 5 at position 0
    // would make its row ask for position 5.
    for (std::size_t k = 0; k < quests.size(); ++k)
        if (quests[k].index != static_cast<int>(k))
            engine::log_warning("Quest at position " + std::to_string(k) + " has index " + std::to_string(quests[k].index) +
                                    "; rows look quests up by position",
                                this);
}

int QuestManager::GetQuestValue(int index) const { return engine::settings().get_int(value_key(index)); }
void QuestManager::SetQuestValue(int index, int value) { engine::settings().set_int(value_key(index), value); }
// Only a stored 1 counts as claimed; any other number reads as unclaimed.
bool QuestManager::IsQuestClaimed(int index) const { return engine::settings().get_int(claimed_key(index)) == 1; }
void QuestManager::ClaimQuest(int index, bool isTrue) { engine::settings().set_int(claimed_key(index), isTrue ? 1 : 0); }

// Several quests may share a goal, and one event advances each of them.
void QuestManager::OnAchieveQuestGoal(QuestGoals goal) {
    for (const Quest& q : quests) {
        if (q.goal != goal) continue;
        // A stored value can be anything; the + 1 must not overflow before the clamp.
        long long v = static_cast<long long>(GetQuestValue(q.index)) + 1;
        // With a target of 3, a stored 3 becomes 4 and is clamped back to 3, and a stored -5
        // becomes 0. The inner max keeps the upper bound from falling below 0, which `std::clamp`
        // requires.
        SetQuestValue(q.index, static_cast<int>(std::clamp<long long>(v, 0, std::max(0, q.maxValue))));
    }
}

// Clears progress and claim together, so a quest can be earned and claimed again. Only the store
// changes; rows show it when they are next filled.
void QuestManager::ResetAllDailyQuests() {
    for (const Quest& q : quests) {
        SetQuestValue(q.index, 0);
        ClaimQuest(q.index, false);
    }
}

void QuestManager::bind(engine::TypeBinder<QuestManager>& b) {
    b.setting("quests", &QuestManager::quests).handler("ResetAllDailyQuests", &QuestManager::ResetAllDailyQuests)
        .handler("OnAchieveQuestGoal", &QuestManager::OnAchieveQuestGoal);
}

// Takes a percentage: 40 sets the goal of the slider to 0.4 and the text to "40" or "40%". The
// text changes at once, while the slider follows in `update`.
void ProgressBar::SetProgress(int val) {
    _currentVal = static_cast<float>(val) / 100.0f;
    if (engine::Text* text = progressText.get()) text->text = std::to_string(val) + (showPercentage ? "%" : "");
}

void ProgressBar::SetMaxValue(int maxValue) {
    _maxVal = maxValue;
    if (slider) slider->maxValue = static_cast<float>(maxValue);
    // Progress starts over, so `SetProgress` has to be called after this method, not before.
    SetProgress(0);
}

void ProgressBar::update() {
    engine::Slider* s = slider.get();
    if (!s) return;
    // Each frame closes a share of the remaining gap: at 1/60 s the share is 1/6, so a slider at 0
    // heading for 0.6 first moves to 0.1. From 0.1 s upwards the share is held at 1, so a slow
    // frame lands on the goal instead of passing it.
    float step = std::clamp(10.0f * engine::delta_time(), 0.0f, 1.0f);
    s->set_value(s->value + (_currentVal - s->value) * step);
}

void ProgressBar::bind(engine::TypeBinder<ProgressBar>& b) {
    b.setting("slider", &ProgressBar::slider)
        .setting("filler", &ProgressBar::filler)
        .setting("progressText", &ProgressBar::progressText)
        .setting("showPercentage", &ProgressBar::showPercentage)
        .setting("_maxVal", &ProgressBar::_maxVal)
        .setting("_currentVal", &ProgressBar::_currentVal);
}

void QuestWindow::awake() {
    instance() = this;
    HideRewardClaiming();
}

void QuestWindow::_LoadItemsList() {
    // The qualified name is needed because the member `DataList` hides the class of the same name.
    Quillon::DataList* list = DataList.get();
    if (!list) return;
    list->Clear();
    options_.list.clear();
    // Without a store the list stays empty and no rows are filled. The record carries only the
    // quest's index, which serves as row key and as the position that `QuestItem::SetData` looks
    // up.
    if (QuestManager* store = QuestManager::instance().get())
        for (const QuestManager::Quest& q : store->quests) options_.list.push_back(UIBehaviourOptions{q.index, {}});
    if (QuestItemTemplate) options_.template_ = QuestItemTemplate.get();
    list->SetData(&options_);
}

void QuestWindow::ClaimQuest(QuestItem& questItem) {
    // A copy: the rebuild below re-fills the row.
    const std::optional<QuestManager::Quest> quest = questItem.GetQuest();
    if (!quest) return;
    QuestManager* store = QuestManager::instance().get();
    // Only the shown claim button leads here, but a call past it must not pay a quest twice.
    if (store && store->IsQuestClaimed(quest->index)) return;
    // Marked before paying and before the rebuild, so the refilled row already shows the quest as
    // claimed.
    if (store) store->ClaimQuest(quest->index, true);
    // Paid at once, so hiding the window during the claim panel keeps the reward.
    grant_coins(quest->rewards.count);
    start_routine(_ShowRewardClaiming(quest->rewards));
    _LoadItemsList();
}

// The reward is taken by value because the routine goes on after `ClaimQuest` has returned and its
// local quest is gone; a reference would dangle across the wait.
engine::Routine QuestWindow::_ShowRewardClaiming(std::optional<QuestManager::RewardItem> reward) {
    engine::GameObject* panel = RewardClaimingPanel.get();
    if (panel && reward) {
        panel->set_active(true);
        if (RewardClaimingIcon) RewardClaimingIcon->sprite = reward->icon;
        if (RewardClaimingCount) RewardClaimingCount->text = "x" + std::to_string(reward->count);
        if (auto* tween = panel->get_component<engine::Tween>()) tween->play("clip");
    }
    co_await engine::WaitForSeconds{3.3f};
    HideRewardClaiming();
    engine::log_info("Reward claimed. You can do your own logic here!");
}

// Takes the player where the quest's goal is met: levels and foes are in the gameplay scene,
// daily rewards in their window. The game has no hero upgrades, so that goal goes nowhere.
void QuestWindow::GoQuest(QuestItem& questItem) {
    const std::optional<QuestManager::Quest> quest = questItem.GetQuest();
    if (!quest) return;
    std::string name = goal_name(quest->goal);
    if (name.empty()) return;
    engine::log_info(name);
    engine::log_info("You can add your own logic here!");
    switch (quest->goal) {
        case QuestManager::QuestGoals::COMPLETE_MISSION:
        case QuestManager::QuestGoals::DESTROY_ENEMY: engine::load_scene("GamePlay"); break;
        case QuestManager::QuestGoals::COLLECT_DAILY_REWARDS:
            if (Main* hub = Main::instance().get()) hub->OnClickDailyRewardsButton();
            break;
        case QuestManager::QuestGoals::UPGRADE_HERO: break;
    }
}

void QuestWindow::HideRewardClaiming() {
    if (engine::GameObject* panel = RewardClaimingPanel.get()) panel->set_active(false);
}

void QuestWindow::Close() {
    if (Main* hub = Main::instance().get()) hub->ShowQuestWindow(false);
}

void QuestWindow::bind(engine::TypeBinder<QuestWindow>& b) {
    b.setting("QuestItemTemplate", &QuestWindow::QuestItemTemplate)
        .setting("DataList", &QuestWindow::DataList)
        .setting("RewardClaimingPanel", &QuestWindow::RewardClaimingPanel)
        .setting("RewardClaimingIcon", &QuestWindow::RewardClaimingIcon)
        .setting("RewardClaimingCount", &QuestWindow::RewardClaimingCount)
        .handler("Init", &QuestWindow::Init)
        .handler("Refresh", &QuestWindow::Refresh)
        .handler("HideRewardClaiming", &QuestWindow::HideRewardClaiming)
        .handler("Close", &QuestWindow::Close);
}

// The row keeps its own copy of the quest. For an index outside the list the copy is dropped, and
// `_Refresh` then leaves the row's widgets as they were.
void QuestItem::SetData(const UIBehaviourOptions& data) {
    if (const QuestManager::Quest* q = quest_at(data.index))
        _quest = *q;
    else
        _quest.reset();
    _Refresh();
}

void QuestItem::_Refresh() {
    if (!_quest) return;
    const QuestManager::Quest& q = *_quest;
    QuestManager* store = QuestManager::instance().get();
    if (DescriptionText) DescriptionText->text = q.description;
    if (RewardIcon && RewardCountText) {
        RewardIcon->sprite = q.rewards.icon;
        RewardCountText->text = std::to_string(q.rewards.count);
    }
    int value = store ? store->GetQuestValue(q.index) : 0;
    int target = q.maxValue;
    if (ProgressText && ProgressBar) {
        ProgressText->text = std::to_string(value) + "/" + std::to_string(target);
        // A target of 0 (a bad data file) shows an empty bar rather than dividing by zero.
        float p = target != 0 ? static_cast<float>(value) / static_cast<float>(target) * 100.0f : 0.0f;
        // The fraction is cut off: 2 of 3 gives 66.67 and shows 66. The clamp comes before the
        // cast because converting a float outside the range of int is undefined.
        ProgressBar->SetProgress(static_cast<int>(std::clamp(p, -1e9f, 1e9f)));
    }
    // With a target of 5, a value of 3 shows Go and a value of 5 shows Claim. If either button is
    // unset, this step changes neither.
    if (GoButton && ClaimButton) {
        GoButton->set_active(value != target);
        ClaimButton->set_active(value >= target);
    }
    bool claimed = store && store->IsQuestClaimed(q.index);
    if (ProgressBar) ProgressBar->game_object().set_active(!claimed);
    if (ClaimedLabel) ClaimedLabel->set_active(claimed);
    // Rows are reused, so white must be set explicitly to undo an earlier claimed colour.
    if (BG) BG->color = claimed ? ClaimedColor : engine::Color{1, 1, 1, 1};
    // Must follow the button step above: a claimed quest normally still stands at its target,
    // which has just turned the claim button on.
    if (claimed) {
        if (GoButton) GoButton->set_active(false);
        if (ClaimButton) ClaimButton->set_active(false);
    }
}

// The window is found by climbing from the row, so a row placed outside a `QuestWindow` ignores
// its buttons.
void QuestItem::OnClickGoButton() {
    if (Quillon::QuestWindow* window = Up<Quillon::QuestWindow>()) window->GoQuest(*this);
}

void QuestItem::OnClickClaimButton() {
    if (Quillon::QuestWindow* window = Up<Quillon::QuestWindow>()) window->ClaimQuest(*this);
}

void QuestItem::bind(engine::TypeBinder<QuestItem>& b) {
    b.setting("BG", &QuestItem::BG)
        .setting("ClaimedLabel", &QuestItem::ClaimedLabel)
        .setting("DescriptionText", &QuestItem::DescriptionText)
        .setting("ProgressText", &QuestItem::ProgressText)
        .setting("ProgressBar", &QuestItem::ProgressBar)
        .setting("RewardIcon", &QuestItem::RewardIcon)
        .setting("RewardCountText", &QuestItem::RewardCountText)
        .setting("GoButton", &QuestItem::GoButton)
        .setting("ClaimButton", &QuestItem::ClaimButton)
        .setting("ClaimedColor", &QuestItem::ClaimedColor)
        .handler("OnClickGoButton", &QuestItem::OnClickGoButton)
        .handler("OnClickClaimButton", &QuestItem::OnClickClaimButton);
}

}  // namespace Quillon
