/*
 * Runs the tutorial as a small state machine over steps, with currentStep as the position and
 * isWaitingForNextStep as the lock during the pause between steps. Input arrives two ways: update
 * polls keys, buttons and the joystick, while OnUIButtonPressed is called from outside. Both lead
 * to NextStepWithDelay, whose routine calls NextStep to swap the visible objects or finish. The
 * stored TutorialKey value ends it for good: once it is 1, both inputs are ignored and start goes
 * straight to gameplay.
 */
#include "app/first_time_tutorial.h"

#include <algorithm>
#include <cmath>

#include "platform/touch_input.h"

// Every key is optional, and a missing one keeps the default from TutorialStep, such as a
// joystickThreshold of 0.3. A value that is not an object is an error.
void read_setting(const engine::SettingValue& v, TutorialStep& out) {
    if (!v.is_object()) throw engine::SettingError("expected a tutorial step {\"tutorialButton\": PATH, \"HandImage\": PATH, ...}");
    // Clears whatever the caller's object held, so that absent keys mean defaults and not
    // leftovers.
    out = TutorialStep{};
    if (v.has("tutorialButton")) read_setting(v.member("tutorialButton"), out.tutorialButton);
    if (v.has("HandImage")) read_setting(v.member("HandImage"), out.HandImage);
    if (v.has("inputType")) {
        int type = 0;
        read_setting(v.member("inputType"), type);
        // Checked before the cast, because update's switch has no branch for a value outside the
        // enumeration and such a step would never finish.
        if (type < 0 || type > 3) throw engine::SettingError("\"inputType\" is 0 (StringButton) to 3 (Joystick), got " + std::to_string(type));
        out.inputType = static_cast<InputType>(type);
    }
    if (v.has("tactoButtonName")) read_setting(v.member("tactoButtonName"), out.tactoButtonName);
    if (v.has("tactoKeyCode")) read_setting(v.member("tactoKeyCode"), out.tactoKeyCode);
    if (v.has("joystickXAxis")) read_setting(v.member("joystickXAxis"), out.joystickXAxis);
    if (v.has("joystickYAxis")) read_setting(v.member("joystickYAxis"), out.joystickYAxis);
    if (v.has("joystickThreshold")) read_setting(v.member("joystickThreshold"), out.joystickThreshold);
}

std::string describe_setting(const TutorialStep& v) {
    return v.tutorialButton ? v.tutorialButton->path() : std::string("none");
}

bool FirstTimeTutorialTacto_Mixed::completed() { return engine::settings().get_int(TutorialKey, 0) == 1; }

// A step without its objects still waits for its input; it only has nothing to show.
void FirstTimeTutorialTacto_Mixed::awake() {
    for (std::size_t i = 0; i < steps.size(); ++i) {
        // Names one missing object per step, the button first; a step lacking both is reported for
        // tutorialButton only.
        const char* missing = !steps[i].tutorialButton ? "tutorialButton" : !steps[i].HandImage ? "HandImage" : nullptr;
        if (missing)
            engine::log_warning("FirstTimeTutorialTacto_Mixed on '" + game_object().path() + "' in scene '" +
                                    engine::active_scene_name() + "': step " + std::to_string(i) + " has no " + missing,
                                this);
    }
}

void FirstTimeTutorialTacto_Mixed::start() {
    if (!completed()) {
        StartTutorial();
    } else {
        DisableAllTutorialButtons();
        EnableGameplay();
    }
}

// Everything is hidden first because the scene may have any of the step objects active; then only
// step 0 is shown.
void FirstTimeTutorialTacto_Mixed::StartTutorial() {
    DisableAllTutorialButtons();
    currentStep = 0;
    // No steps: nothing to teach.
    if (steps.empty()) {
        CompleteTutorial();
        return;
    }
    show_step(0, true);
}

void FirstTimeTutorialTacto_Mixed::show_step(int index, bool visible) {
    // Makes an index outside the list a no-op, so NextStep can pass currentStep without checking
    // it.
    if (index < 0 || index >= static_cast<int>(steps.size())) return;
    TutorialStep& step = steps[static_cast<std::size_t>(index)];
    if (step.tutorialButton) step.tutorialButton->set_active(visible);
    if (step.HandImage) step.HandImage->set_active(visible);
}

void FirstTimeTutorialTacto_Mixed::DisableAllTutorialButtons() {
    for (int i = 0; i < static_cast<int>(steps.size()); ++i) show_step(i, false);
}

void FirstTimeTutorialTacto_Mixed::EnableGameplay() {
    for (auto& control : buttonsToEnableAfterTutorial)
        if (control) control->set_active(true);
}

void FirstTimeTutorialTacto_Mixed::update() {
    if (completed()) return;
    // While the pause runs, the finished step is still current, so without the flag a joystick
    // held over would start another routine each frame and skip steps.
    if (currentStep >= static_cast<int>(steps.size()) || isWaitingForNextStep) return;
    const TutorialStep& step = steps[static_cast<std::size_t>(currentStep)];
    bool done = false;
    switch (step.inputType) {
        case InputType::StringButton:
        case InputType::IntKey: done = IsStepInputPressed(step); break;
        case InputType::Joystick: done = IsJoystickMoved(step); break;
        // Nothing to poll: this kind of step advances through OnUIButtonPressed.
        case InputType::UIButton: break;
    }
    if (done) NextStepWithDelay(1);
}

void FirstTimeTutorialTacto_Mixed::OnUIButtonPressed() {
    if (completed()) return;
    if (currentStep < 0 || currentStep >= static_cast<int>(steps.size()) || isWaitingForNextStep) return;
    // A press counts only if the current step waits for a button; during other steps it is
    // ignored.
    if (steps[static_cast<std::size_t>(currentStep)].inputType == InputType::UIButton) NextStepWithDelay(1);
}

bool FirstTimeTutorialTacto_Mixed::IsStepInputPressed(const TutorialStep& step) const {
    // Without the touch kit no key or button step can complete; the tutorial stays on it.
    if (!touch::has_kit()) return false;
    if (step.inputType == InputType::IntKey) return touch::kit().key_down(step.tactoKeyCode);
    if (step.inputType == InputType::StringButton) return touch::kit().button_down(step.tactoButtonName);
    return false;
}

bool FirstTimeTutorialTacto_Mixed::IsJoystickMoved(const TutorialStep& step) const {
    if (!touch::has_kit()) return false;
    const float x = step.joystickXAxis.empty() ? 0.0f : touch::kit().axis(step.joystickXAxis);
    const float y = step.joystickYAxis.empty() ? 0.0f : touch::kit().axis(step.joystickYAxis);
    // The stronger axis decides, in either direction, and must exceed the threshold: with 0.3, x =
    // -0.4 and y = 0.1 pass, while exactly 0.3 does not. An axis without a name counts as 0.
    return std::max(std::fabs(x), std::fabs(y)) > step.joystickThreshold;
}

void FirstTimeTutorialTacto_Mixed::NextStepWithDelay(float delay) {
    // Set before the routine starts, so no second input can be accepted for the same step; the
    // routine clears it after NextStep.
    isWaitingForNextStep = true;
    start_routine(next_step_after(delay));
}

engine::Routine FirstTimeTutorialTacto_Mixed::next_step_after(float delay) {
    co_await engine::WaitForSeconds{delay};
    NextStep();
    isWaitingForNextStep = false;
}

void FirstTimeTutorialTacto_Mixed::NextStep() {
    show_step(currentStep, false);
    ++currentStep;
    // With three steps, finishing index 2 makes currentStep 3, which equals the size and completes
    // the tutorial.
    if (currentStep >= static_cast<int>(steps.size()))
        CompleteTutorial();
    else
        show_step(currentStep, true);
}

void FirstTimeTutorialTacto_Mixed::CompleteTutorial() {
    engine::settings().set_int(TutorialKey, 1);
    // Saved at once, so that quitting during the gameplay that follows does not bring the tutorial
    // back.
    engine::settings().save();
    EnableGameplay();
}

void FirstTimeTutorialTacto_Mixed::bind(engine::TypeBinder<FirstTimeTutorialTacto_Mixed>& b) {
    b.setting("steps", &FirstTimeTutorialTacto_Mixed::steps)
        .setting("buttonsToEnableAfterTutorial", &FirstTimeTutorialTacto_Mixed::buttonsToEnableAfterTutorial)
        .handler("StartTutorial", &FirstTimeTutorialTacto_Mixed::StartTutorial)
        .handler("DisableAllTutorialButtons", &FirstTimeTutorialTacto_Mixed::DisableAllTutorialButtons)
        .handler("EnableGameplay", &FirstTimeTutorialTacto_Mixed::EnableGameplay)
        .handler("OnUIButtonPressed", &FirstTimeTutorialTacto_Mixed::OnUIButtonPressed)
        .handler("NextStep", &FirstTimeTutorialTacto_Mixed::NextStep)
        .handler("CompleteTutorial", &FirstTimeTutorialTacto_Mixed::CompleteTutorial);
}
