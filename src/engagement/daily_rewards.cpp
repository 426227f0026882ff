/*
 * Pays a table of daily rewards, using a sign-up date and one claimed flag per day from the stored
 * settings. The window pushes each table row into the item at the same index; an item whose day is
 * reached and unclaimed selects itself, and the claim button follows that shared selection. A
 * claim sets the flag, pays the coins, starts the result display and refills the items, so the
 * selection can move to another open day. Items find the window through the hub, so without one
 * they show only their picture and count.
 */
#include "engagement/daily_rewards.h"

#include <chrono>

#include "engagement/kit_services.h"
#include "engagement/main.h"
#include "engagement/quests.h"
#include "engagement/sound_controller.h"

namespace Quillon {

namespace {

const std::string kSignUpTime = "sign_up_time";
const std::string kNextRewardTime = "next_reward_time";

// Day 3 is stored as "reward_claimed_3". Nothing here clears a flag, so a day number pays once and
// the table does not start over.
std::string claimed_key(int day) { return "reward_claimed_" + std::to_string(day); }

// The window the items read the day number from: the hub's.
DailyRewardsWindow* hub_window() {
    Main* hub = Main::instance().get();
    return hub ? hub->DailyRewardsWindow.get() : nullptr;
}

}  // namespace

// The icon may be left out, and `out` then keeps the one it had.
void read_setting(const engine::SettingValue& v, DailyRewardsWindow::RewardData& out) {
    if (!v.is_object()) throw engine::SettingError("expected {\"icon\": PICTURE, \"count\": N, \"day\": D}");
    if (v.has("icon")) engine::read_setting(v.member("icon"), out.icon);
    engine::read_setting(v.member("count"), out.count);
    engine::read_setting(v.member("day"), out.day);
}

void DailyRewardsWindow::awake() { HideResult(); }

// Rows and items pair by index, and a surplus on either side is left alone. The button is
// refreshed last because SetData can change the selection it depends on.
void DailyRewardsWindow::ApplyValues() {
    for (std::size_t i = 0; i < rewards.size(); ++i)
        if (i < rewardItemComponents.size())
            if (DailyRewardItem* item = rewardItemComponents[i].get()) item->SetData(rewards[i]);
    RefreshClaimButton();
}

// Not a pure query: the first call stores the current time as the sign-up. If the stored text
// cannot be read, the sign-up counts as now, which gives day 1, and the text is left as it is.
int DailyRewardsWindow::GetDaysSinceSignUp() {
    using namespace std::chrono;
    engine::WallTime now = engine::local_now();
    engine::WallTime sign_up = now;
    engine::StoredSettings& store = engine::settings();
    if (store.get_string(kSignUpTime).empty()) {
        sign_up = engine::local_now();
        store_local_time(kSignUpTime, sign_up);
    } else if (auto stored = stored_local_time(kSignUpTime)) {
        sign_up = *stored;
    }
    // Whole 24-hour periods, truncated toward zero: a clock set back before the sign-up gives
    // day 0 or less, and no day is ready.
    auto whole_days = duration_cast<hours>(now - sign_up).count() / 24;
    // 47 h after the sign-up is 47 / 24 = 1, so day 2; 49 h gives day 3. Truncation toward zero
    // also means that a clock 5 h before the sign-up still gives day 1, while 30 h before gives -1
    // + 1 = day 0.
    return static_cast<int>(whole_days) + 1;
}

bool DailyRewardsWindow::IsDailyRewardReadyToCollect(int day) { return GetDaysSinceSignUp() >= day; }

bool DailyRewardsWindow::IsDailyRewardClaimed(int day) const { return engine::settings().get_int(claimed_key(day)) == 1; }

// Sets the flag and reports the quest goal without checking anything, and pays no coins: the
// caller must first test that the day is reached and unclaimed.
void DailyRewardsWindow::ClaimDailyReward(int day) {
    engine::settings().set_int(claimed_key(day), 1);
    if (QuestManager* quests = QuestManager::instance().get())
        quests->OnAchieveQuestGoal(QuestManager::QuestGoals::COLLECT_DAILY_REWARDS);
    else
        engine::log_warning("QuestManager.instance is NULL. Did you add QuestManager to the scene?");
}

void DailyRewardsWindow::RefreshClaimButton() {
    engine::Button* button = ClaimButton.get();
    if (!button) return;
    DailyRewardItem* selected = DailyRewardItem::selectedItem().get();
    button->interactable = selected && GetDaysSinceSignUp() >= selected->day && !IsDailyRewardClaimed(selected->day);
}

void DailyRewardsWindow::OnClickClaimButton() {
    DailyRewardItem* selected = DailyRewardItem::selectedItem().get();
    // The day must be reached as well: a call that does not go through the button (or a clock
    // set back since the window was filled) claims nothing early.
    if (selected && !IsDailyRewardClaimed(selected->day) && IsDailyRewardReadyToCollect(selected->day)) {
        int day = selected->day;
        // The day comes from the item, which holds 0 until it is filled, so it is checked before
        // it serves as an index. Day 7 reads rewards[6], which relies on row k holding day k + 1.
        if (day < 1 || day > static_cast<int>(rewards.size())) {
            engine::log_warning("Daily reward for day " + std::to_string(day) + " is not in the reward table", this);
        } else {
            ClaimDailyReward(day);
            grant_coins(rewards[static_cast<std::size_t>(day - 1)].count);
            ShowResult(day - 1);
            if (Main* hub = Main::instance().get()) {
                // This time is for the hub's timer; whether a day is ready is worked out from the
                // sign-up alone.
                hub->nextRewardTime = engine::local_now() + std::chrono::hours(24);
                store_local_time(kNextRewardTime, hub->nextRewardTime);
                engine::settings().save();
                hub->rewardAvailable = false;
                hub->UpdateRewardTimerText();
            }
            // Refilling shows the tick and moves the selection: with days 1 to 3 reached and 3
            // just claimed, item 2 ends up selected. If no open day is left, the claimed item
            // stays selected and the button goes off.
            ApplyValues();
        }
    }
    play_button_sound();
}

void DailyRewardsWindow::ShowResult(int resultIndex) {
    start_routine(_ShowResult(resultIndex));
    if (SoundController* player = SoundController::instance().get()) player->PlaySoundEffect("collection", false, 1);
}

// Takes a 0-based row, so day 3 is index 2. An index outside the table leaves the old picture and
// count in place, and without a panel the wait and the closing still happen.
engine::Routine DailyRewardsWindow::_ShowResult(int resultIndex) {
    if (engine::GameObject* panel = ResultPanel.get()) {
        panel->set_active(true);
        if (resultIndex >= 0 && resultIndex < static_cast<int>(rewards.size())) {
            const RewardData& row = rewards[static_cast<std::size_t>(resultIndex)];
            if (ResultIcon) ResultIcon->sprite = row.icon;
            if (ResultCount) ResultCount->text = "x" + std::to_string(row.count);
        }
        if (auto* tween = panel->get_component<engine::Tween>()) tween->play("clip");
    }
    co_await engine::WaitForSeconds{3.3f};
    HideResult();
    Close();
}

void DailyRewardsWindow::HideResult() {
    if (engine::GameObject* panel = ResultPanel.get()) panel->set_active(false);
}

void DailyRewardsWindow::Close() {
    if (Main* hub = Main::instance().get()) hub->ShowDailyRewardsWindow(false);
}

void DailyRewardsWindow::OnClickCloseButton() {
    Close();
    play_button_sound();
}

// Switches the hub's window object off directly, where Close() goes through the hub's
// ShowDailyRewardsWindow.
void DailyRewardsWindow::offpanel() {
    Main* hub = Main::instance().get();
    if (hub && hub->DailyRewardsWindow) hub->DailyRewardsWindow->game_object().set_active(false);
}

void DailyRewardsWindow::bind(engine::TypeBinder<DailyRewardsWindow>& b) {
    b.setting("ResultPanel", &DailyRewardsWindow::ResultPanel)
        .setting("ResultIcon", &DailyRewardsWindow::ResultIcon)
        .setting("ResultCount", &DailyRewardsWindow::ResultCount)
        .setting("ClaimButton", &DailyRewardsWindow::ClaimButton)
        .setting("rewards", &DailyRewardsWindow::rewards)
        .setting("rewardItemComponents", &DailyRewardsWindow::rewardItemComponents)
        .handler("Init", &DailyRewardsWindow::Init)
        .handler("ApplyValues", &DailyRewardsWindow::ApplyValues)
        .handler("RefreshClaimButton", &DailyRewardsWindow::RefreshClaimButton)
        .handler("OnClickClaimButton", &DailyRewardsWindow::OnClickClaimButton)
        .handler("ShowResult", &DailyRewardsWindow::ShowResult)
        .handler("HideResult", &DailyRewardsWindow::HideResult)
        .handler("Close", &DailyRewardsWindow::Close)
        .handler("OnClickCloseButton", &DailyRewardsWindow::OnClickCloseButton)
        .handler("offpanel", &DailyRewardsWindow::offpanel);
}

void DailyRewardItem::SetData(const DailyRewardsWindow::RewardData& reward) {
    if (Icon) Icon->sprite = reward.icon;
    if (CountText) CountText->text = std::to_string(reward.count);
    day = reward.day;
    DailyRewardsWindow* window = hub_window();
    if (!window) return;
    int d = window->GetDaysSinceSignUp();
    bool claimed = window->IsDailyRewardClaimed(day);
    bool reached = d >= day;
    if (GreenPanel) GreenPanel->set_active(reached);
    if (Glow) Glow->set_active(!claimed && selectedItem().get() == this);
    if (DayPanel) DayPanel->color = reached && !claimed ? engine::Color{0, 1, 0, 1} : engine::Color{1, 1, 1, 1};
    if (TickMark) TickMark->set_active(claimed);
    // Items are filled in order and each open one takes the selection from the one before, so the
    // last reached, unclaimed day wins.
    if (reached && !claimed) SetSelected(true);
}

// The call on the previous item goes no deeper, because there `previous` is the item itself.
// Passing false only turns off the glow; selectedItem keeps pointing to the item until another
// takes over.
void DailyRewardItem::SetSelected(bool isTrue) {
    DailyRewardItem* previous = selectedItem().get();
    if (previous && previous != this) previous->SetSelected(false);
    if (Glow) Glow->set_active(isTrue);
    if (isTrue) selectedItem() = this;
}

// An unreached or claimed item can be selected too; the refresh then disables the claim button.
void DailyRewardItem::OnClickItem() {
    SetSelected(true);
    if (DailyRewardsWindow* window = hub_window()) window->RefreshClaimButton();
}

void DailyRewardItem::bind(engine::TypeBinder<DailyRewardItem>& b) {
    b.setting("Icon", &DailyRewardItem::Icon)
        .setting("CountText", &DailyRewardItem::CountText)
        .setting("DayPanel", &DailyRewardItem::DayPanel)
        .setting("GreenPanel", &DailyRewardItem::GreenPanel)
        .setting("Glow", &DailyRewardItem::Glow)
        .setting("TickMark", &DailyRewardItem::TickMark)
        .setting("day", &DailyRewardItem::day)
        .handler("OnClickItem", &DailyRewardItem::OnClickItem);
}

}  // namespace Quillon
