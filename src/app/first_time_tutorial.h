// The first-run tutorial of the gameplay scene: a fixed list of steps, each highlighting one
// control and waiting for one kind of input (a virtual button or key of the touch-input kit, an
// on-screen button, or a joystick movement); 1 s after the input the next step shows. When the
// last step is done the tutorial is stored as finished and the gameplay controls come up.
#pragma once

#include <string>
#include <vector>

#include "platform/engine/engine.h"

enum class InputType { StringButton = 0, IntKey = 1, UIButton = 2, Joystick = 3 };

struct TutorialStep {
    engine::Ref<engine::GameObject> tutorialButton;
    engine::Ref<engine::GameObject> HandImage;
    InputType inputType = InputType::StringButton;
    std::string tactoButtonName;
    int tactoKeyCode = 0;
    std::string joystickXAxis;
    std::string joystickYAxis;
    float joystickThreshold = 0.3f;
};
// Scene form: {"tutorialButton": PATH, "HandImage": PATH, "inputType": 0..3, ...}. A step
// without either object is reported when the tutorial is created.
void read_setting(const engine::SettingValue& v, TutorialStep& out);
std::string describe_setting(const TutorialStep& v);

class FirstTimeTutorialTacto_Mixed : public engine::Component {
public:
    static inline const std::string TutorialKey = "TutorialCompleted";

    std::vector<TutorialStep> steps;
    std::vector<engine::Ref<engine::GameObject>> buttonsToEnableAfterTutorial;

    void StartTutorial();
    void DisableAllTutorialButtons();
    void EnableGameplay();
    void OnUIButtonPressed();
    void NextStep();
    void CompleteTutorial();

    bool IsStepInputPressed(const TutorialStep& step) const;
    bool IsJoystickMoved(const TutorialStep& step) const;
    int current_step() const { return currentStep; }

    static void bind(engine::TypeBinder<FirstTimeTutorialTacto_Mixed>& b);

protected:
    void awake() override;
    void start() override;
    void update() override;

private:
    static bool completed();
    void show_step(int index, bool visible);
    void NextStepWithDelay(float delay);
    engine::Routine next_step_after(float delay);

    int currentStep = 0;
    bool isWaitingForNextStep = false;
};
