// Daily rewards rules the scripts cannot reach: the table's edge, unreadable stored times, the
// window without a result panel or without a main menu to pay through, the button click through
// the app's sound manager, the timer's last second, and a date-time text that survives the store.
#include "kit_fixture.h"

#include <ctime>

#include "engine/installation.h"

namespace {

using kit_test::KitTest;

TEST_F(KitTest, AClaimPastTheRewardTableGrantsNothingAndWarns) {
    load();
    add_main_menu();
    Quillon::DailyRewardsWindow* window = Quillon::Main::instance()->DailyRewardsWindow.get();
    // Seven items but a table cut to three rows: days 4 to 7 have no row.
    window->rewards.resize(3);
    clock_->advance(9 * 86400.0);
    window->ApplyValues();
    Quillon::DailyRewardItem* day7 = window->rewardItemComponents[6].get();
    day7->day = 7;
    day7->SetSelected(true);
    window->OnClickClaimButton();
    EXPECT_TRUE(log_->contains("Daily reward for day 7 is not in the reward table"));
    EXPECT_EQ(coins(), 0);
    EXPECT_FALSE(window->IsDailyRewardClaimed(7));

    // The last ready row of the table is what the window selects by itself.
    window->ApplyValues();
    EXPECT_EQ(Quillon::DailyRewardItem::selectedItem()->day, 3);
    window->OnClickClaimButton();
    EXPECT_EQ(coins(), 100);
}

TEST_F(KitTest, UnreadableStoredTimesCountFromNowAndAreReportedOnce) {
    runtime_->settings().set_string("sign_up_time", "the day I started");
    runtime_->settings().set_string("next_reward_time", "soon");
    load();
    Quillon::Main* hub = Quillon::Main::instance().get();
    EXPECT_TRUE(hub->rewardAvailable);
    EXPECT_TRUE(engine::find_object("EngagementKit/DailyRewardsWindow")->active_self());
    Quillon::DailyRewardsWindow* window = hub->DailyRewardsWindow.get();
    EXPECT_EQ(window->GetDaysSinceSignUp(), 1);
    EXPECT_EQ(window->GetDaysSinceSignUp(), 1);
    EXPECT_EQ(log_->count("Stored \"sign_up_time\" is not a readable date and time: 'the day I started'"), 1u);
    EXPECT_EQ(log_->count("Stored \"next_reward_time\" is not a readable date and time: 'soon'"), 1u);
    EXPECT_EQ(runtime_->settings().get_string("sign_up_time"), "the day I started");
}

TEST_F(KitTest, StoredTimesReadBackToTheSecondInEarlierForms) {
    // Written by an earlier run as ISO 8601: 49 hours before now is day 3.
    using namespace std::chrono;
    auto local = floor<std::chrono::seconds>(clock_->utc_now() + clock_->local_offset() - hours(49));
    std::time_t seconds_since_epoch = system_clock::to_time_t(local);
    std::tm parts{};
    gmtime_r(&seconds_since_epoch, &parts);
    char iso[32];
    std::strftime(iso, sizeof iso, "%Y-%m-%dT%H:%M:%S", &parts);
    runtime_->settings().set_string("sign_up_time", iso);
    load();
    Quillon::DailyRewardsWindow* window = Quillon::Main::instance()->DailyRewardsWindow.get();
    EXPECT_EQ(window->GetDaysSinceSignUp(), 3);
    EXPECT_TRUE(window->IsDailyRewardReadyToCollect(3));
    EXPECT_FALSE(window->IsDailyRewardReadyToCollect(4));

    // The hub's own writes read back to the same second.
    std::string next = runtime_->settings().get_string("next_reward_time");
    auto parsed = engine::parse_date_time(next);
    ASSERT_TRUE(parsed.has_value()) << next;
    EXPECT_EQ(*parsed, floor<std::chrono::seconds>(Quillon::Main::instance()->nextRewardTime));
}

TEST_F(KitTest, WithoutAResultPanelTheClaimStillPaysAndTheWindowCloses) {
    load();
    add_main_menu();
    Quillon::DailyRewardsWindow* window = Quillon::Main::instance()->DailyRewardsWindow.get();
    window->ResultPanel = nullptr;
    window->OnClickClaimButton();
    EXPECT_EQ(coins(), 50);
    seconds(3.2);
    EXPECT_TRUE(window->game_object().active_self());
    seconds(0.2);
    EXPECT_FALSE(window->game_object().active_self());
    EXPECT_TRUE(engine::find_object("EngagementKit/Menu")->active_self());
}

TEST_F(KitTest, WithoutAMainMenuTheClaimCompletesButPaysNothing) {
    load();
    Quillon::Main* hub = Quillon::Main::instance().get();
    Quillon::DailyRewardsWindow* window = hub->DailyRewardsWindow.get();
    window->OnClickClaimButton();
    EXPECT_FALSE(runtime_->settings().has_key("Coins"));
    EXPECT_TRUE(window->IsDailyRewardClaimed(1));
    EXPECT_EQ(window->ResultCount->text, "x50");
    EXPECT_FALSE(hub->rewardAvailable);

    // A menu that arrives later pays the next claim, through its own handler.
    add_main_menu();
    hub->OnClickNextButton();
    window->OnClickClaimButton();
    EXPECT_EQ(coins(), 75);
}

TEST_F(KitTest, TheClaimAndCloseClicksPlayTheAppsButtonSound) {
    load();
    engine::GameObject* fx = add_sound_manager();
    // The kit's own sound player plays its effects; the click is not one of them.
    engine::destroy(Quillon::SoundController::instance().get());
    frames(1);
    auto clicks = [&] {
        std::vector<const engine::AudioSource*> found;
        for (const auto& c : fx->components())
            if (auto* source = dynamic_cast<const engine::AudioSource*>(c.get())) found.push_back(source);
        return found;
    };
    Quillon::DailyRewardsWindow* window = Quillon::Main::instance()->DailyRewardsWindow.get();
    window->OnClickClaimButton();
    ASSERT_EQ(clicks().size(), 1u);
    EXPECT_EQ(clicks()[0]->clip, "click");
    EXPECT_FLOAT_EQ(clicks()[0]->volume, 0.5f);
    EXPECT_TRUE(clicks()[0]->is_playing());
    // Also when nothing is claimed, and on close.
    window->OnClickClaimButton();
    window->OnClickCloseButton();
    EXPECT_EQ(clicks().size(), 3u);
    // Sound off: silent.
    runtime_->settings().set_int("sound", 1);
    window->OnClickCloseButton();
    EXPECT_EQ(clicks().size(), 3u);
}

TEST_F(KitTest, TheTimerIsDueOnlyOnceNoTimeRemains) {
    load();
    Quillon::Main* hub = Quillon::Main::instance().get();
    using std::chrono::milliseconds;
    struct Case {
        milliseconds remaining;
        bool due;
        const char* label;
    };
    for (Case c : {Case{milliseconds(970), false, "00:00:00"}, Case{milliseconds(1), false, "00:00:00"},
                   Case{milliseconds(1500), false, "00:00:01"}, Case{milliseconds(0), true, "Reward Ready!"},
                   Case{milliseconds(-1), true, "Reward Ready!"}}) {
        hub->nextRewardTime = engine::local_now() + c.remaining;
        hub->UpdateRewardTimerText();
        EXPECT_EQ(hub->rewardAvailable, c.due) << c.remaining.count() << " ms";
        EXPECT_EQ(hub->rewardTimerText->text, c.label) << c.remaining.count() << " ms";
    }
    // Enabling the hub opens the window only when the reward is due.
    hub->ShowDailyRewardsWindow(false);
    hub->nextRewardTime = engine::local_now() + milliseconds(970);
    hub->CheckAndShowDailyReward();
    EXPECT_FALSE(hub->DailyRewardsWindow->game_object().active_self());
}

TEST_F(KitTest, SelectionPersistsAcrossOpeningsAndTheTimerLabelDropsWholeDays) {
    load();
    Quillon::Main* hub = Quillon::Main::instance().get();
    Quillon::DailyRewardItem* day1 = hub->DailyRewardsWindow->rewardItemComponents[0].get();
    EXPECT_EQ(Quillon::DailyRewardItem::selectedItem().get(), day1);
    hub->ShowDailyRewardsWindow(false);
    hub->OnClickDailyRewardsButton();
    EXPECT_EQ(Quillon::DailyRewardItem::selectedItem().get(), day1);

    hub->nextRewardTime = engine::local_now() + std::chrono::hours(25);
    hub->UpdateRewardTimerText();
    EXPECT_EQ(hub->rewardTimerText->text, "01:00:00");
    hub->nextRewardTime = engine::local_now() - std::chrono::hours(30);
    hub->UpdateRewardTimerText();
    EXPECT_EQ(hub->rewardTimerText->text, "Reward Ready!");
    EXPECT_TRUE(hub->rewardAvailable);
}

TEST_F(KitTest, TheDeveloperPanelShowsOnlyWhenTheInstallationEnablesIt) {
    for (const char* setting : {R"({})", R"({"developer_panel": false})", R"({"developer_panel": true})"}) {
        // Set before load(), so that the panel sees the setting when the scene starts.
        engine::set_installation(engine::Installation::parse(setting, "test"));
        load();
        EXPECT_EQ(engine::find_object("EngagementKit/DeveloperPanel")->active_self(), std::string(setting).find("true") != std::string::npos)
            << setting;
    }
    // The installation is shared by the whole process, so the default is put back for the tests
    // that follow.
    engine::set_installation(engine::Installation());
}

}  // namespace
