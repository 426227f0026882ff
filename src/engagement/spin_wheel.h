// The spin wheel: a turn draws the winning slot first, uniformly, then eases the wheel over
// 10 to 14 extra turns so that slot comes to rest under the needle; pegs on the rim kick the
// needle with a tick; the result pays the slot's coins once and the window closes 3.3 s later.
#pragma once

#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/game_local.h"

namespace Quillon {

class RewardItemComponent;

class SpinWheelController : public engine::Component {
public:
    struct RewardItem {
        std::string icon;
        int count = 0;
    };

    // The class-wide fields, one set per game, with their first values (platform/game_local.h).
    struct ClassWide {
        // The wheel most recently created.
        engine::Ref<SpinWheelController> ins;
    };
    static engine::Ref<SpinWheelController>& ins() { return platform::game_local<ClassWide>().ins; }

    std::vector<RewardItem> rewards;
    std::vector<engine::Ref<RewardItemComponent>> rewardItemComponents;
    engine::Ref<engine::GameObject> Wheel;
    engine::AnimationCurve Curve = engine::AnimationCurve::ease_out();
    engine::Ref<engine::BoxCollider2D> SpinWheelArrowCollider;
    engine::Ref<engine::GameObject> ResultPanel;
    engine::Ref<engine::Image> ResultIcon;
    engine::Ref<engine::Text> ResultCount;

    bool _isStarted = false;
    float _startAngle = 0;
    float _endAngle = 0;
    int _randomRewardIndex = 0;
    float _currentRotationTime = 0;
    float _maxRotationTime = 0;

    void Init() { ApplyValues(); }
    void ApplyValues();
    void TurnWheel();
    void SpinFromRewarded() { TurnWheel(); }
    void SettleWheel();
    void ShowResult(int resultIndex);
    void HideResult();
    void OnTriggerNeedle();
    void Close();

    static void bind(engine::TypeBinder<SpinWheelController>& b);

protected:
    void awake() override;
    void update() override;

private:
    engine::Routine _ShowResult(int resultIndex);
};

// The absolute angle at which slot `slot` of `slots` rests under the needle after `turns`
// whole turns clockwise: −(slot × 360 / slots) − 360 × turns in 32-bit integers, the
// division truncating.
float spin_end_angle(int slot, int slots, int turns);

void read_setting(const engine::SettingValue& v, SpinWheelController::RewardItem& out);

class RewardItemComponent : public engine::Component {
public:
    engine::Ref<engine::Image> Icon;
    engine::Ref<engine::Text> CountText;

    void SetData(const SpinWheelController::RewardItem& reward);
    static void bind(engine::TypeBinder<RewardItemComponent>& b);
};

class Needle : public engine::Component {
public:
    engine::Ref<engine::RectTransform> RectTransform;
    engine::Ref<engine::BoxCollider2D> _lastCollider;
    bool _rotationStarted = false;
    bool _returnStarted = false;
    float _upAngle = 45;
    float _downAngle = 0;

    static void bind(engine::TypeBinder<Needle>& b);

protected:
    void awake() override;
    void on_trigger_enter_2d(engine::BoxCollider2D& other) override;
    void late_update() override;
};

}  // namespace Quillon
