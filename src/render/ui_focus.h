// Keyboard and gamepad focus on the UI: Tab and the arrows (or the D-pad) move a focus between
// the controls on screen, Enter (or the pad's confirm) clicks the focused button, left and right
// move a focused slider, and Escape (or the pad's back) presses the panel's cancel button. The
// reachable controls are the interactable buttons and sliders that are on top at their centre,
// so a panel shown over others takes the focus to itself. No GL. Main thread, between frames,
// with the frame laid out before the step (as the pointer).
#pragma once

#include <optional>
#include <vector>

#include "platform/engine/ref.h"
#include "platform/engine/ui.h"
#include "render/ui_layout.h"

namespace render {

enum class FocusMove { Next, Previous, Up, Down, Left, Right };

// A control the focus can reach, with its rectangle on screen.
struct FocusTarget {
    engine::Component* control = nullptr;   // an engine::Button or engine::Slider
    PixelRect rect;
};

// Reachable controls in reading order: top to bottom, then left to right.
std::vector<FocusTarget> focus_targets(const UiFrame& frame);

class UiFocus {
public:
    // The first move (or the first after the focused control left the screen) focuses the first
    // control in reading order; later arrows go to the nearest control that way (none: the focus
    // stays), Tab and Shift+Tab round the reading order. On a focused slider left and right
    // move its value by a tenth of its range.
    void move(const UiFrame& frame, FocusMove move);
    // Clicks the focused button; false when nothing reachable is focused.
    bool confirm(const UiFrame& frame);
    // Clicks the topmost reachable cancel button; false when there is none.
    bool back(const UiFrame& frame);
    // The mouse took over: the focus is no longer drawn until the next key.
    void clear() { focused_ = nullptr; }

    // The focused control when it is still reachable in this frame, with its rectangle.
    std::optional<FocusTarget> focused(const UiFrame& frame) const;

private:
    engine::Ref<engine::Component> focused_;
};

}  // namespace render
