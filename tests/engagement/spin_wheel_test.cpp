// The spin wheel: end angles from the slot formula, fairness of the draw, a whole turn landing
// on its slot with the needle kicked on the way and the prize paid once through the main menu
// (nothing without one), and the sound pool.
#include "kit_fixture.h"

#include <cmath>

namespace {

using kit_test::KitTest;

TEST(SpinEndAngle, FollowsTheSlotFormulaInIntegers) {
    struct Case {
        int slot, slots, turns;
        float end;
    };
    // 3 × 45 + 12 × 360; 360 / 7 truncates to 51 and 720 / 7 to 102.
    for (Case c : {Case{3, 8, 12, -4455}, Case{1, 7, 10, -51 - 3600}, Case{2, 7, 14, -102 - 5040}, Case{0, 8, 10, -3600},
                   Case{6, 7, 11, -308 - 3960}})
        EXPECT_EQ(Quillon::spin_end_angle(c.slot, c.slots, c.turns), c.end) << c.slot << " of " << c.slots;
}

class WheelTest : public KitTest {
protected:
    void open_wheel(bool with_main_menu = true) {
        load();
        if (with_main_menu) add_main_menu();
        Quillon::Main::instance()->OnClickSpinwheelButton();
        wheel_ = Quillon::SpinWheelController::ins().get();
    }
    Quillon::SpinWheelController* wheel_ = nullptr;
};

// With a fixed seed, 80 000 draws over 8 slots: each slot expects 10 000 with a standard
// deviation of about 94; a slot outside 10 000 ± 500 (more than 5 deviations) fails.
TEST_F(WheelTest, EverySlotWinsWithProbabilityOneInN) {
    open_wheel();
    const int n = static_cast<int>(wheel_->rewards.size());
    ASSERT_EQ(n, 8);
    std::vector<int> wins(8, 0);
    const int draws = 80000;
    for (int i = 0; i < draws; ++i) {
        wheel_->TurnWheel();
        int slot = wheel_->_randomRewardIndex;
        ASSERT_GE(slot, 0);
        ASSERT_LT(slot, n);
        ++wins[static_cast<std::size_t>(slot)];
        // The end angle is the slot's, after 10 to 14 whole turns.
        int extra = static_cast<int>(-wheel_->_endAngle) - slot * 360 / n;
        ASSERT_EQ(extra % 360, 0);
        ASSERT_GE(extra / 360, 10);
        ASSERT_LE(extra / 360, 14);
        ASSERT_GE(wheel_->_maxRotationTime, 5.0f);
        ASSERT_LE(wheel_->_maxRotationTime, 9.0f);
        wheel_->_isStarted = false;
    }
    for (int k = 0; k < n; ++k) EXPECT_NEAR(wins[static_cast<std::size_t>(k)], draws / n, 500) << "slot " << k;
}

TEST_F(WheelTest, ATurnLandsOnItsSlotKicksTheNeedleAndPaysOnceWhateverTheSpaceKeyDoes) {
    open_wheel();
    Quillon::Needle* needle = engine::find_object("EngagementKit/SpinWheelWindow/Panel/Needle")->get_component<Quillon::Needle>();
    wheel_->Wheel->transform().local_euler_angles.z = 1000;   // read back as 280
    wheel_->TurnWheel();
    EXPECT_FLOAT_EQ(wheel_->_startAngle, 280);
    const int slot = wheel_->_randomRewardIndex;
    const float end = wheel_->_endAngle;
    const float duration = wheel_->_maxRotationTime;
    EXPECT_TRUE(wheel_->SpinWheelArrowCollider->enabled());

    int kicks = 0;
    engine::BoxCollider2D* last_peg = nullptr;
    int frame = 0;
    while (wheel_->_isStarted && frame < 60 * 10) {
        if (frame % 20 == 10) runtime_->input().down[static_cast<int>(engine::Key::Space)] = true;
        frames(1);
        ++frame;
        EXPECT_EQ(wheel_->_endAngle, end);
        EXPECT_EQ(wheel_->_maxRotationTime, duration);
        if (needle->_lastCollider.get() != last_peg) ++kicks;
        last_peg = needle->_lastCollider.get();
        if (wheel_->_isStarted) {
            EXPECT_EQ(coins(), 0);
        }
    }
    EXPECT_FALSE(wheel_->_isStarted);
    EXPECT_NEAR(frame / 60.0, duration, 2.0 / 60);
    EXPECT_EQ(wheel_->Wheel->transform().local_euler_angles.z, end);
    // Slot i rests under the needle: the wheel stands i × 360 / N clockwise of its rest.
    EXPECT_EQ(std::fmod(-end, 360.0f), static_cast<float>(slot * 45));
    // 10 to 14 turns past eight pegs: far more kicks than turns, however fast the rim moved.
    EXPECT_GT(kicks, 10);
    EXPECT_FALSE(wheel_->SpinWheelArrowCollider->enabled());
    const int prize = wheel_->rewards[static_cast<std::size_t>(slot)].count;
    EXPECT_EQ(coins(), prize);
    EXPECT_EQ(wheel_->ResultCount->text, "x" + std::to_string(prize));

    // After the turn the pegs no longer reach the needle.
    seconds(1);
    EXPECT_FALSE(needle->_rotationStarted);
    for (int i = 0; i < 60; ++i) {
        wheel_->Wheel->transform().local_euler_angles.z -= 7;
        frames(1);
        EXPECT_FALSE(needle->_rotationStarted);
        EXPECT_EQ(needle->_lastCollider.get(), last_peg);
    }
    seconds(2.5);
    EXPECT_EQ(coins(), prize);
    EXPECT_FALSE(wheel_->game_object().active_self());
}

TEST_F(WheelTest, AHiddenWindowHoldsItsTurnAndAFrozenClockHoldsEverything) {
    open_wheel();
    wheel_->TurnWheel();
    seconds(1);
    float elapsed = wheel_->_currentRotationTime;
    Quillon::Main::instance()->ShowSpinWheelWindow(false);
    seconds(3);
    EXPECT_EQ(wheel_->_currentRotationTime, elapsed);
    Quillon::Main::instance()->OnClickSpinwheelButton();
    EXPECT_TRUE(wheel_->_isStarted);
    runtime_->set_time_scale(0);
    frames(1);
    float angle = wheel_->Wheel->transform().local_euler_angles.z;
    frames(30);
    EXPECT_EQ(wheel_->_currentRotationTime, elapsed);
    EXPECT_EQ(wheel_->Wheel->transform().local_euler_angles.z, angle);
    runtime_->set_time_scale(1);
    seconds(12);
    EXPECT_FALSE(wheel_->_isStarted);
    EXPECT_GT(coins(), 0);
}

TEST_F(WheelTest, WithoutAMainMenuTheResultShowsButPaysNothing) {
    open_wheel(false);
    wheel_->TurnWheel();
    for (int frame = 0; wheel_->_isStarted && frame < 60 * 10; ++frame) frames(1);
    ASSERT_FALSE(wheel_->_isStarted);
    const int prize = wheel_->rewards[static_cast<std::size_t>(wheel_->_randomRewardIndex)].count;
    EXPECT_TRUE(wheel_->ResultPanel->active_self());
    EXPECT_EQ(wheel_->ResultCount->text, "x" + std::to_string(prize));
    EXPECT_FALSE(runtime_->settings().has_key("Coins"));
    seconds(3.5);
    EXPECT_FALSE(wheel_->game_object().active_self());
    EXPECT_FALSE(runtime_->settings().has_key("Coins"));
}

TEST_F(KitTest, TheSoundPoolUsesThreeSourcesInTurn) {
    load();
    Quillon::SoundController* player = Quillon::SoundController::instance().get();
    ASSERT_EQ(player->audioSourceSlots.size(), 3u);
    engine::AudioSource* first = player->PlaySoundEffect("collection", false, 1);
    engine::AudioSource* second = player->PlaySoundEffect("spin_win", false, 1);
    engine::AudioSource* third = player->PlaySoundEffect("spin_tuk", false, 1);
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first, second);
    EXPECT_NE(second, third);
    EXPECT_TRUE(first->is_playing());
    EXPECT_EQ(first->clip, "engagement/collection");
    // A fourth effect takes the oldest source and cuts it off.
    engine::AudioSource* fourth = player->PlaySoundEffect("spin_tuk", false, 1);
    EXPECT_EQ(fourth, first);
    EXPECT_EQ(first->clip, "engagement/spin_tuk");
    EXPECT_EQ(player->GetAudioSource("spin_win"), second);
    EXPECT_EQ(player->GetAudioSource("collection"), nullptr);
    EXPECT_EQ(player->PlaySoundEffect("", false, 1), nullptr);
    EXPECT_EQ(player->PlaySoundEffect("fanfare", false, 1), nullptr);
    player->StopAllSounds();
    EXPECT_FALSE(second->is_playing());
    EXPECT_FALSE(third->is_playing());
}

}  // namespace
