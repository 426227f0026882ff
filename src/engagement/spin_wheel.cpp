/*
 * Carries a spin from the draw to the payout. TurnWheel fixes the slot, end angle and duration up
 * front, update only plays the turn out frame by frame, and SettleWheel hands the drawn slot to a
 * routine that shows the panel, grants the coins, waits and closes the window. _isStarted marks a
 * spin in progress: it refuses a second turn and silences the needle outside a spin. The needle
 * swings by itself in late_update and reports each new contact to the nearest wheel above it in
 * the object tree.
 */
#include "engagement/spin_wheel.h"

#include <algorithm>
#include <cmath>

#include "engagement/kit_services.h"
#include "engagement/main.h"
#include "engagement/sound_controller.h"

namespace Quillon {

namespace {

// The angle about the screen axis as 0 to 360, as a rotation reads back.
float normalized_z(const engine::Transform& t) {
    // fmod keeps the sign, so -3735 gives -135, and adding 360 makes that 225.
    float z = std::fmod(t.local_euler_angles.z, 360.0f);
    return z < 0 ? z + 360.0f : z;
}

}  // namespace

// Slot 3 of 8 with 10 turns gives -(1080 / 8) - 3600 = -3735. Multiplying before dividing keeps
// the truncation below one degree: slot 3 of 7 is 1080 / 7 = 154, where 3 * (360 / 7) would be
// 153.
float spin_end_angle(int slot, int slots, int turns) {
    if (slots < 1) return 0;
    return static_cast<float>(-(slot * 360 / slots) - 360 * turns);
}

void read_setting(const engine::SettingValue& v, SpinWheelController::RewardItem& out) {
    if (!v.is_object()) throw engine::SettingError("expected {\"icon\": PICTURE, \"count\": N}");
    // The icon is optional: without one, out.icon keeps what it held.
    if (v.has("icon")) engine::read_setting(v.member("icon"), out.icon);
    engine::read_setting(v.member("count"), out.count);
}

void SpinWheelController::awake() {
    ins() = this;
    HideResult();
}

void SpinWheelController::ApplyValues() {
    // Rewards and views pair up by index. Rewards beyond the last view, and empty view references,
    // are skipped.
    for (std::size_t i = 0; i < rewards.size(); ++i)
        if (i < rewardItemComponents.size())
            if (RewardItemComponent* view = rewardItemComponents[i].get()) view->SetData(rewards[i]);
}

void SpinWheelController::TurnWheel() {
    if (_isStarted) return;
    if (rewards.empty() || !Wheel) {
        engine::log_warning("The spin wheel has no slots or no wheel to turn", this);
        return;
    }
    // SettleWheel switches this collider off, so each spin has to switch it on again or the pegs
    // would make no ticks.
    if (engine::BoxCollider2D* needle = SpinWheelArrowCollider.get()) {
        needle->game_object().set_active(true);
        needle->set_enabled(true);
    }
    _isStarted = true;
    // The last spin left an angle such as -3735 on the wheel. Folding it back to 225 keeps the
    // start above every possible end angle, which is -3600 or less, so the wheel always turns the
    // same way and by at least ten turns.
    _startAngle = normalized_z(Wheel->transform());
    int n = static_cast<int>(rewards.size());
    // The upper bound is exclusive, so the draw is a valid index from 0 to n - 1.
    _randomRewardIndex = engine::random_range(0, n);
    int turns = engine::random_range(10, 15);
    _currentRotationTime = 0;
    _endAngle = spin_end_angle(_randomRewardIndex, n, turns);
    _maxRotationTime = engine::random_range(5.0f, 9.0f);
}

void SpinWheelController::update() {
    if (engine::get_key_down(engine::Key::Space)) TurnWheel();
    if (!_isStarted) return;
    // A duration of zero counts as finished and avoids the division. The last frame can carry the
    // fraction past 1, and the clamp below keeps the blend from overshooting. From 225 to -3735, p
    // = 0.5 gives 225 - 1980 = -1755.
    float fraction = _maxRotationTime > 0 ? _currentRotationTime / _maxRotationTime : 1.0f;
    float p = std::clamp(Curve.Evaluate(fraction), 0.0f, 1.0f);
    // At p = 1 the wheel is exactly at the end angle, whatever rounding the blend would give.
    float angle = p >= 1 ? _endAngle : _startAngle + p * (_endAngle - _startAngle);
    if (engine::GameObject* wheel = Wheel.get()) wheel->transform().local_euler_angles = {0, 0, angle};
    // The angle falls during a spin, so this holds once the blend arrives at the end. A curve set
    // for the wheel therefore has to reach 1, or the spin would not finish.
    if (angle <= _endAngle) {
        _isStarted = false;
        SettleWheel();
    }
    // Time advances after the angle is set, so the first frame of a spin is evaluated at fraction
    // 0.
    _currentRotationTime += engine::delta_time();
}

void SpinWheelController::SettleWheel() {
    if (engine::BoxCollider2D* needle = SpinWheelArrowCollider.get()) needle->set_enabled(false);
    ShowResult(_randomRewardIndex);
}

void SpinWheelController::ShowResult(int resultIndex) {
    // start_routine runs the routine up to its first wait at once, so the panel is filled and the
    // coins are granted before the sound is requested.
    start_routine(_ShowResult(resultIndex));
    if (SoundController* player = SoundController::instance().get()) player->PlaySoundEffect("spin_win", false, 1);
}

engine::Routine SpinWheelController::_ShowResult(int resultIndex) {
    if (engine::GameObject* panel = ResultPanel.get()) {
        panel->set_active(true);
        int n = static_cast<int>(rewards.size());
        // The remainder keeps the index inside the list (9 with 8 rewards gives 1), and -1 stands
        // for an empty list, where a remainder by zero would be undefined.
        int k = n > 0 ? resultIndex % n : -1;
        if (k >= 0) {
            const RewardItem& slot = rewards[static_cast<std::size_t>(k)];
            if (ResultIcon) ResultIcon->sprite = slot.icon;
            if (ResultCount) ResultCount->text = "x" + std::to_string(slot.count);
            grant_coins(slot.count);
        }
        if (auto* tween = panel->get_component<engine::Tween>()) tween->play("clip");
    }
    // The coins are already granted here, so a routine stopped during the wait skips just the
    // hiding and closing.
    co_await engine::WaitForSeconds{3.3f};
    HideResult();
    Close();
}

void SpinWheelController::HideResult() {
    if (engine::GameObject* panel = ResultPanel.get()) panel->set_active(false);
}

void SpinWheelController::OnTriggerNeedle() {
    if (!_isStarted) return;
    if (SoundController* player = SoundController::instance().get()) player->PlaySoundEffect("spin_tuk", false, 1);
}

void SpinWheelController::Close() {
    if (Main* hub = Main::instance().get()) hub->ShowSpinWheelWindow(false);
}

void SpinWheelController::bind(engine::TypeBinder<SpinWheelController>& b) {
    b.setting("rewards", &SpinWheelController::rewards)
        .setting("rewardItemComponents", &SpinWheelController::rewardItemComponents)
        .setting("Wheel", &SpinWheelController::Wheel)
        .setting("Curve", &SpinWheelController::Curve)
        .setting("SpinWheelArrowCollider", &SpinWheelController::SpinWheelArrowCollider)
        .setting("ResultPanel", &SpinWheelController::ResultPanel)
        .setting("ResultIcon", &SpinWheelController::ResultIcon)
        .setting("ResultCount", &SpinWheelController::ResultCount)
        .setting("_isStarted", &SpinWheelController::_isStarted)
        .setting("_startAngle", &SpinWheelController::_startAngle)
        .setting("_endAngle", &SpinWheelController::_endAngle)
        .setting("_randomRewardIndex", &SpinWheelController::_randomRewardIndex)
        .setting("_currentRotationTime", &SpinWheelController::_currentRotationTime)
        .setting("_maxRotationTime", &SpinWheelController::_maxRotationTime)
        .handler("Init", &SpinWheelController::Init)
        .handler("ApplyValues", &SpinWheelController::ApplyValues)
        .handler("TurnWheel", &SpinWheelController::TurnWheel)
        .handler("SpinFromRewarded", &SpinWheelController::SpinFromRewarded)
        .handler("SettleWheel", &SpinWheelController::SettleWheel)
        .handler("HideResult", &SpinWheelController::HideResult)
        .handler("OnTriggerNeedle", &SpinWheelController::OnTriggerNeedle)
        .handler("Close", &SpinWheelController::Close);
}

void RewardItemComponent::SetData(const SpinWheelController::RewardItem& reward) {
    if (Icon) Icon->sprite = reward.icon;
    if (CountText) CountText->text = std::to_string(reward.count);
}

void RewardItemComponent::bind(engine::TypeBinder<RewardItemComponent>& b) {
    b.setting("Icon", &RewardItemComponent::Icon).setting("CountText", &RewardItemComponent::CountText);
}

void Needle::awake() {
    if (!RectTransform) RectTransform = game_object().get_component<engine::RectTransform>();
}

void Needle::on_trigger_enter_2d(engine::BoxCollider2D& other) {
    // Repeated contact with the same collider is one hit; another collider has to be touched
    // before this one counts again.
    if (_lastCollider.get() == &other) return;
    // A new peg sends the needle up again even when it was already falling back.
    _rotationStarted = true;
    _returnStarted = false;
    // The search starts at the needle's own object and stops at the first wheel, so an outer wheel
    // hears nothing.
    for (engine::GameObject* o = &game_object(); o; o = o->parent())
        if (auto* wheel = o->get_component<SpinWheelController>()) {
            wheel->OnTriggerNeedle();
            break;
        }
    _lastCollider = &other;
}

// Each frame covers a share of the remaining way, which alone would never quite arrive, so the
// last 5 degrees are snapped. With a frame of 0.1 s the rise from 0 to 45 goes 27, 37.8, then
// 42.12, which becomes 45. The return then goes 27, 16.2, 9.72, 5.83, and 3.5 becomes 0.
void Needle::late_update() {
    engine::Transform& t = transform();
    float dt = engine::delta_time();
    float z = normalized_z(t);
    float target = z;
    if (_returnStarted) {
        target = z + (_downAngle - z) * std::clamp(4 * dt, 0.0f, 1.0f);
        if (target <= _downAngle + 5) target = _downAngle;
    } else if (_rotationStarted) {
        target = z + (_upAngle - z) * std::clamp(6 * dt, 0.0f, 1.0f);
        if (target >= _upAngle - 5) target = _upAngle;
    }
    if (_returnStarted || _rotationStarted) t.local_euler_angles.z = target;
    // Exact comparison of floats works because the snap assigns the bound itself. Reaching the top
    // starts the return, and reaching the bottom clears both flags, so the needle rests until the
    // next peg.
    if (target == _upAngle)
        _returnStarted = true;
    else if (target == _downAngle)
        _rotationStarted = _returnStarted = false;
}

void Needle::bind(engine::TypeBinder<Needle>& b) {
    b.setting("RectTransform", &Needle::RectTransform)
        .setting("_upAngle", &Needle::_upAngle)
        .setting("_downAngle", &Needle::_downAngle)
        .setting("_rotationStarted", &Needle::_rotationStarted)
        .setting("_returnStarted", &Needle::_returnStarted);
}

}  // namespace Quillon
