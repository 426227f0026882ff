/*
 * Moves a focus over the buttons and sliders of a UI frame, for input without a pointer. The
 * reachable controls are worked out afresh from the frame on each call, in reading order, and only
 * the focused control is remembered in between. Moving, confirming and asking for the focus work
 * on that list, while going back searches the frame's targets directly and ignores the focus.
 */
#include "render/ui_focus.h"

#include <algorithm>
#include <cmath>

namespace render {

using engine::Button;
using engine::Slider;

namespace {

engine::Vector2 centre(const PixelRect& r) { return {r.x + r.w / 2, r.y + r.h / 2}; }

// A null control fails both casts and so counts as not interactable, as does any other component
// type.
bool interactable(const engine::Component* control) {
    if (auto* button = dynamic_cast<const Button*>(control)) return button->interactable;
    if (auto* slider = dynamic_cast<const Slider*>(control)) return slider->interactable;
    return false;
}

// The control whose own rectangle `target` is, when a press at its centre reaches it (nothing
// drawn over it) and it takes presses.
engine::Component* reachable_control(const UiFrame& frame, const UiHitTarget& target) {
    // The rectangle is in the target's own space, so its centre goes through the inverse transform
    // before the frame is asked what lies there.
    const engine::Vector2 middle = target.to_rect.inverse().apply(centre(target.rect));
    engine::Component* control = control_at(frame, middle);
    if (!control || &control->game_object() != target.object || !interactable(control)) return nullptr;
    return control;
}

}  // namespace

std::vector<FocusTarget> focus_targets(const UiFrame& frame) {
    std::vector<FocusTarget> found;
    for (const UiHitTarget& target : frame.targets) {
        engine::Component* control = reachable_control(frame, target);
        if (!control) continue;
        // A control found through several targets is kept once, with its first rectangle;
        // otherwise Next would stop on it repeatedly.
        if (std::any_of(found.begin(), found.end(), [&](const FocusTarget& f) { return f.control == control; })) continue;
        found.push_back({control, target.rect});
    }
    // Rows from the top (the origin is at the bottom): a control starts a new row when its
    // centre is below the row's first by more than half the smaller height; then left to right.
    std::stable_sort(found.begin(), found.end(),
                     [](const FocusTarget& a, const FocusTarget& b) { return centre(a.rect).y > centre(b.rect).y; });
    // Each control is compared with the row's first, not its neighbour, so a staircase does not
    // merge into one row. With heights of 40 and centres at 300, 285 and 270, the second joins (15
    // is within 20) and the third starts a new row (30 is not).
    for (std::size_t row = 0; row < found.size();) {
        std::size_t end = row + 1;
        const float top = centre(found[row].rect).y;
        while (end < found.size() &&
               top - centre(found[end].rect).y <= std::min(found[row].rect.h, found[end].rect.h) / 2)
            ++end;
        std::stable_sort(found.begin() + long(row), found.begin() + long(end),
                         [](const FocusTarget& a, const FocusTarget& b) { return a.rect.x < b.rect.x; });
        row = end;
    }
    return found;
}

std::optional<FocusTarget> UiFocus::focused(const UiFrame& frame) const {
    const engine::Component* control = focused_.get();
    if (!control) return std::nullopt;
    // A focused control that is now covered or disabled is not in the list, so the answer is none
    // although it stays remembered.
    for (const FocusTarget& target : focus_targets(frame))
        if (target.control == control) return target;
    return std::nullopt;
}

void UiFocus::move(const UiFrame& frame, FocusMove move) {
    const std::vector<FocusTarget> targets = focus_targets(frame);
    if (targets.empty()) {
        focused_ = nullptr;
        return;
    }
    const auto at = std::find_if(targets.begin(), targets.end(),
                                 [&](const FocusTarget& t) { return t.control == focused_.get(); });
    // With no usable focus, a move in any direction only lands on the first control.
    if (at == targets.end()) {
        focused_ = targets.front().control;
        return;
    }
    // Left and right adjust a focused slider by a tenth of its range and keep the focus there; the
    // other moves leave it.
    if (auto* slider = dynamic_cast<Slider*>(at->control); slider && (move == FocusMove::Left || move == FocusMove::Right)) {
        const float step = (slider->maxValue - slider->minValue) / 10;
        slider->set_value(slider->value + (move == FocusMove::Right ? step : -step));
        return;
    }
    const long index = at - targets.begin(), count = long(targets.size());
    if (move == FocusMove::Next || move == FocusMove::Previous) {
        // Adding `count` keeps the remainder from going negative: Previous from index 0 of 5 gives
        // 4.
        const long next = (index + (move == FocusMove::Next ? 1 : -1) + count) % count;
        focused_ = targets[std::size_t(next)].control;
        return;
    }
    const engine::Vector2 way = move == FocusMove::Up     ? engine::Vector2{0, 1}
                                : move == FocusMove::Down ? engine::Vector2{0, -1}
                                : move == FocusMove::Left ? engine::Vector2{-1, 0}
                                                          : engine::Vector2{1, 0};
    const engine::Vector2 from = centre(at->rect);
    const FocusTarget* best = nullptr;
    float best_score = 0;
    for (const FocusTarget& target : targets) {
        if (target.control == at->control) continue;
        const engine::Vector2 to = centre(target.rect);
        const float dx = to.x - from.x, dy = to.y - from.y;
        const float along = dx * way.x + dy * way.y;
        // Skips controls behind or level with the focused one in the direction of travel.
        if (along < 1) continue;
        // Straight on counts more than nearness: a control beside the way is a worse match.
        const float score = along + 2 * std::fabs(dx * way.y - dy * way.x);
        if (!best || score < best_score) {
            best = &target;
            best_score = score;
        }
    }
    // With nothing that way the focus stays put; only Next and Previous wrap round.
    if (best) focused_ = best->control;
}

bool UiFocus::confirm(const UiFrame& frame) {
    const std::optional<FocusTarget> target = focused(frame);
    // A focused slider fails this cast, so confirming it does nothing and answers false.
    auto* button = target ? dynamic_cast<Button*>(target->control) : nullptr;
    return button && button->click();
}

bool UiFocus::back(const UiFrame& frame) {
    // Searches from the end of the target list, so of several reachable cancel buttons the last
    // listed is clicked.
    for (auto it = frame.targets.rbegin(); it != frame.targets.rend(); ++it) {
        auto* button = dynamic_cast<Button*>(reachable_control(frame, *it));
        if (button && button->cancel) return button->click();
    }
    return false;
}

}  // namespace render
