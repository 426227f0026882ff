// Quest store and rows: shared goals, values beyond the target, a target of 0, a rebuild on
// claim that re-uses its rows, a claim that pays its shown reward through the main menu (once,
// and nothing without a menu), and the go button of a daily-reward quest.
#include "kit_fixture.h"

#include <climits>

namespace {

using kit_test::KitTest;
using Goal = Quillon::QuestManager::QuestGoals;

class QuestTest : public KitTest {
protected:
    void SetUp() override {
        load();
        hub_ = Quillon::Main::instance().get();
        store_ = Quillon::QuestManager::instance().get();
    }
    Quillon::QuestItem* row(int key) {
        return static_cast<Quillon::QuestItem*>(Quillon::QuestWindow::instance()->DataList->GetItem(key));
    }
    bool shown(Quillon::QuestItem* r, const char* child) { return r->game_object().find_child(child)->active_self(); }

    Quillon::Main* hub_ = nullptr;
    Quillon::QuestManager* store_ = nullptr;
};

TEST_F(QuestTest, OneReportAdvancesEveryQuestOfItsGoalUpToItsTarget) {
    for (int i = 0; i < 12; ++i) store_->OnAchieveQuestGoal(Goal::COMPLETE_MISSION);
    EXPECT_EQ(store_->GetQuestValue(0), 3);
    EXPECT_EQ(store_->GetQuestValue(2), 1);
    EXPECT_EQ(store_->GetQuestValue(5), 10);
    EXPECT_EQ(store_->GetQuestValue(1), 0);
    // A stored value at the int limit neither overflows nor drops.
    store_->SetQuestValue(1, INT_MAX);
    store_->OnAchieveQuestGoal(Goal::DESTROY_ENEMY);
    EXPECT_EQ(store_->GetQuestValue(1), 10);
}

TEST_F(QuestTest, RowsShowProgressButtonsAndClaimedState) {
    store_->SetQuestValue(0, 1);
    store_->SetQuestValue(1, 12);   // above the target: both buttons
    store_->SetQuestValue(2, 1);
    hub_->OnClickQuestButton();
    EXPECT_EQ(row(0)->ProgressText->text, "1/3");
    frames(1);
    EXPECT_FLOAT_EQ(row(0)->ProgressBar->_currentVal, 0.33f);
    EXPECT_TRUE(shown(row(0), "GoButton"));
    EXPECT_FALSE(shown(row(0), "ClaimButton"));
    EXPECT_TRUE(shown(row(1), "GoButton"));
    EXPECT_TRUE(shown(row(1), "ClaimButton"));
    EXPECT_FALSE(shown(row(2), "GoButton"));
    EXPECT_TRUE(shown(row(2), "ClaimButton"));

    // The bar eases toward its target at 10 per second of the distance left.
    engine::Slider* bar = row(0)->ProgressBar->slider.get();
    float before = bar->value;
    frames(1);
    EXPECT_NEAR(bar->value, before + (0.33f - before) * (10.0f / 60.0f), 1e-4);
    seconds(2);
    EXPECT_NEAR(bar->value, 0.33f, 1e-3);

    engine::GameObject* objects[6];
    for (int k = 0; k < 6; ++k) objects[k] = &row(k)->game_object();
    row(2)->OnClickClaimButton();
    EXPECT_EQ(Quillon::QuestWindow::instance()->DataList->created_rows(), 6);
    for (int k = 0; k < 6; ++k) EXPECT_EQ(&row(k)->game_object(), objects[k]);
    EXPECT_TRUE(store_->IsQuestClaimed(2));
    EXPECT_TRUE(shown(row(2), "ClaimedLabel"));
    EXPECT_FALSE(shown(row(2), "Progress"));
    EXPECT_FALSE(shown(row(2), "GoButton"));
    EXPECT_FALSE(shown(row(2), "ClaimButton"));
    EXPECT_EQ(row(2)->BG->color, row(2)->ClaimedColor);
    EXPECT_EQ(row(0)->BG->color, (engine::Color{1, 1, 1, 1}));
    // No main menu beside the kit: the reward is shown, nothing is paid.
    EXPECT_FALSE(runtime_->settings().has_key("Coins"));
    EXPECT_EQ(Quillon::QuestWindow::instance()->RewardClaimingCount->text, "x50");
}

TEST_F(QuestTest, AClaimPaysTheShownRewardOnceThroughTheMainMenu) {
    add_main_menu();
    store_->SetQuestValue(0, 3);
    store_->SetQuestValue(4, 3);
    hub_->OnClickQuestButton();
    row(0)->OnClickClaimButton();
    EXPECT_EQ(Quillon::QuestWindow::instance()->RewardClaimingCount->text, "x" + std::to_string(store_->quests[0].rewards.count));
    EXPECT_EQ(coins(), store_->quests[0].rewards.count);
    // A claimed quest pays nothing again, also when its claim is called past the hidden button.
    row(0)->OnClickClaimButton();
    EXPECT_EQ(coins(), store_->quests[0].rewards.count);
    // Hiding the window during the claim panel does not take the reward back.
    row(4)->OnClickClaimButton();
    hub_->ShowQuestWindow(false);
    seconds(4);
    EXPECT_EQ(coins(), store_->quests[0].rewards.count + store_->quests[4].rewards.count);
}

TEST_F(QuestTest, EveryBundledQuestPaysCoinsForAGoalTheGameRaises) {
    for (const Quillon::QuestManager::Quest& q : store_->quests) {
        EXPECT_NE(q.goal, Goal::UPGRADE_HERO) << q.description;
        EXPECT_EQ(q.rewards.type, Quillon::QuestManager::RewardItem::Type::COIN) << q.description;
        EXPECT_GT(q.rewards.count, 0) << q.description;
    }
}

TEST_F(QuestTest, GoOnADailyRewardQuestOpensTheDailyRewardsWindow) {
    hub_->OnClickQuestButton();
    row(3)->OnClickGoButton();
    EXPECT_TRUE(hub_->DailyRewardsWindow->game_object().active_self());
    EXPECT_FALSE(hub_->QuestWindow->game_object().active_self());
    EXPECT_FALSE(hub_->MainMenu->active_self());
    EXPECT_TRUE(log_->contains("COLLECT_DAILY_REWARDS"));
}

TEST_F(QuestTest, ATargetOfZeroShowsAnEmptyBarInsteadOfDividing) {
    // Set before the window opens. A float 0/0 would give NaN and fail the bar check; 0 of 0
    // counts as reached, hence Claim without Go.
    store_->quests[3].maxValue = 0;
    store_->SetQuestValue(3, 0);
    hub_->OnClickQuestButton();
    EXPECT_EQ(row(3)->ProgressText->text, "0/0");
    EXPECT_FLOAT_EQ(row(3)->ProgressBar->_currentVal, 0);
    EXPECT_FALSE(shown(row(3), "GoButton"));
    EXPECT_TRUE(shown(row(3), "ClaimButton"));
}

TEST_F(QuestTest, AClaimOnADailyRewardIsReportedAndWarnsWithoutAStore) {
    Quillon::DailyRewardsWindow* window = hub_->DailyRewardsWindow.get();
    window->OnClickClaimButton();
    EXPECT_EQ(store_->GetQuestValue(3), 1);
    EXPECT_EQ(store_->GetQuestValue(4), 1);
    // Destruction waits for the end of the frame, so one frame must pass before the claim finds no
    // store. store_ must not be used after that.
    engine::destroy(store_);
    frames(1);
    window->ClaimDailyReward(2);
    EXPECT_TRUE(log_->contains("QuestManager.instance is NULL. Did you add QuestManager to the scene?"));
    EXPECT_TRUE(window->IsDailyRewardClaimed(2));
}

}  // namespace
