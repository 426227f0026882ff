// The daily rewards window: a fixed table of rewards, one per day counted in 24-hour periods
// from the first launch; a reached day can be claimed once, which pays its coins, shows the
// result for 3.3 s and closes the window.
#pragma once

#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/game_local.h"

namespace Quillon {

class DailyRewardItem;

class DailyRewardsWindow : public engine::Component {
public:
    // One row of the reward table: row k has day k + 1.
    struct RewardData {
        std::string icon;   // picture name
        int count = 0;      // coins
        int day = 0;        // 1-based
    };

    engine::Ref<engine::GameObject> ResultPanel;
    engine::Ref<engine::Image> ResultIcon;
    engine::Ref<engine::Text> ResultCount;
    engine::Ref<engine::Button> ClaimButton;
    std::vector<RewardData> rewards;
    std::vector<engine::Ref<DailyRewardItem>> rewardItemComponents;

    void Init() { ApplyValues(); }
    void ApplyValues();
    int GetDaysSinceSignUp();
    bool IsDailyRewardReadyToCollect(int day);
    bool IsDailyRewardClaimed(int day) const;
    void ClaimDailyReward(int day);
    void RefreshClaimButton();
    void OnClickClaimButton();
    void ShowResult(int resultIndex);
    void HideResult();
    void Close();
    void OnClickCloseButton();
    void offpanel();

    static void bind(engine::TypeBinder<DailyRewardsWindow>& b);

protected:
    void awake() override;

private:
    engine::Routine _ShowResult(int resultIndex);
};

void read_setting(const engine::SettingValue& v, DailyRewardsWindow::RewardData& out);

class DailyRewardItem : public engine::Component {
public:
    // The class-wide fields, one set per game, with their first values (platform/game_local.h).
    struct ClassWide {
        // The selected item, shared by every item for the game; a destroyed item reads as none.
        engine::Ref<DailyRewardItem> selectedItem;
    };
    static engine::Ref<DailyRewardItem>& selectedItem() { return platform::game_local<ClassWide>().selectedItem; }

    engine::Ref<engine::Image> Icon;
    engine::Ref<engine::Text> CountText;
    engine::Ref<engine::Image> DayPanel;
    engine::Ref<engine::GameObject> GreenPanel;
    engine::Ref<engine::GameObject> Glow;
    engine::Ref<engine::GameObject> TickMark;
    int day = 0;

    void SetData(const DailyRewardsWindow::RewardData& reward);
    void SetSelected(bool isTrue);
    int GetDay() const { return day; }

    // Screen control: a press on the item selects it and updates the claim button.
    void OnClickItem();

    static void bind(engine::TypeBinder<DailyRewardItem>& b);
};

}  // namespace Quillon
