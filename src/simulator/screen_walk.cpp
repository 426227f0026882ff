/*
 * Lists the buttons on screen and chooses the simulated player's next press from their roles. act
 * takes the highest-ranking role that has a pressable button and passes it to that role's handler,
 * which draws from the shared dice and presses through the Actions callbacks. The handlers search
 * the screen that act stored in screen_, so they may run only beneath act; press_anything works on
 * its own argument. Privacy reading, claiming and watching are remembered between calls, so one
 * walk has to see the looks of a session in order.
 */
#include "simulator/screen_walk.h"

#include <utility>

#include "engine/runtime.h"
#include "platform/engine/object.h"
#include "platform/engine/ui.h"

namespace brickyard::sim {

namespace {

// A menu's actions other than its default, tried in this order: the chances are slices of one
// draw, so an action with nothing on screen to press hands its slice to the next one.
struct MenuIntent {
    double PlayerModel::*chance;
    std::string_view role;
    bool one_of_many;  // a random one of the role's buttons, else the first
};
// The order matters twice: it places the slices of the draw and decides who inherits a slice that
// finds no button.
constexpr MenuIntent kMenuIntents[] = {
    {&PlayerModel::accept_offer, roles::kOffer, true},
    {&PlayerModel::open_engagement, roles::kEngagement, true},
    {&PlayerModel::open_settings, roles::kSettings, false},
    {&PlayerModel::exit_and_stay, roles::kExit, false},
};

const engine::GameObject* window_of(const ScreenButton& b) { return b.button->game_object().parent(); }

// A button the player can press for `role`, in `window` (anywhere when none).
bool pressable_for(const ScreenButton& b, std::string_view role, const engine::GameObject* window) {
    // A null window lifts the restriction to one parent, which is how menu searches the whole
    // screen.
    return b.pressable && b.button->role == role && (!window || window_of(b) == window);
}

// Walks depth first, parent before children, and this order settles which button counts as the
// first of its role. Buttons that are enabled but not interactable are kept with pressable false,
// because offers still has to see them.
void collect(engine::GameObject& object, std::vector<ScreenButton>& out) {
    if (!object.active_in_hierarchy()) return;
    if (auto* b = object.get_component<engine::Button>(); b && b->is_active_and_enabled())
        out.push_back({object.path(), b, b->interactable});
    for (engine::GameObject* child : object.children()) collect(*child, out);
}

}  // namespace

const std::vector<std::string_view>& button_roles() {
    using namespace roles;
    static const std::vector<std::string_view> all = {kConfirm,  kPrivacy, kClose, kClaim, kSpin,  kChoose,
                                                      kResume,   kReplay,  kHome,  kPlay,  kOffer, kEngagement,
                                                      kSettings, kExit,    kPause, kAvoid};
    return all;
}

std::vector<ScreenButton> buttons_on_screen(engine::Runtime& rt) {
    std::vector<ScreenButton> out;
    for (engine::GameObject* root : rt.roots()) collect(*root, out);
    return out;
}

ScreenWalk::ScreenWalk(const PlayerModel& model, sandbox::AdDice& decide, Actions actions)
    : model_(model), decide_(decide), actions_(std::move(actions)) {}

// Each test needs a pressable button, so a greyed-out one lets the next role decide. The order
// makes a notice or window on top win over the menu or level behind it: with both "close" and
// "play" on screen, the window is closed first.
bool ScreenWalk::act(const std::vector<ScreenButton>& screen, double now, double waited) {
    screen_ = &screen;
    if (const ScreenButton* ok = first(roles::kConfirm)) return confirm(*ok);
    if (const ScreenButton* close = first(roles::kClose)) return close_window(*close, now);
    if (const ScreenButton* choice = first(roles::kChoose)) return press_one_of(roles::kChoose, window_of(*choice));
    if (const ScreenButton* resume = first(roles::kResume)) return either(*resume, model_.resume);
    if (const ScreenButton* replay = first(roles::kReplay)) return either(*replay, model_.replay);
    if (const ScreenButton* play = first(roles::kPlay)) return menu(*play);
    if (const ScreenButton* pause = first(roles::kPause)) return playing(*pause, waited);
    return false;
}

// True means only that something was pressable: if all such buttons are to be avoided, nothing is
// pressed and the result is still true.
bool ScreenWalk::press_anything(const std::vector<ScreenButton>& screen) {
    bool any = false;
    std::vector<const ScreenButton*> harmless;
    for (const ScreenButton& b : screen)
        if (b.pressable) {
            any = true;
            if (b.button->role != roles::kAvoid) harmless.push_back(&b);
        }
    if (!harmless.empty()) press(*harmless[decide_.next() % harmless.size()]);
    return any;
}

const ScreenButton* ScreenWalk::first(std::string_view role, const engine::GameObject* window) const {
    for (const ScreenButton& b : *screen_)
        if (pressable_for(b, role, window)) return &b;
    return nullptr;
}

// Unlike first, this also counts buttons that cannot be pressed, so a window is recognised by what
// it holds even while that is greyed out.
bool ScreenWalk::offers(const engine::GameObject* window, std::string_view role) const {
    for (const ScreenButton& b : *screen_)
        if (b.button->role == role && window_of(b) == window) return true;
    return false;
}

bool ScreenWalk::press(const ScreenButton& b) {
    actions_.press(b);
    return true;
}

bool ScreenWalk::press_one_of(std::string_view role, const engine::GameObject* window) {
    std::vector<const ScreenButton*> matching;
    for (const ScreenButton& b : *screen_)
        if (pressable_for(b, role, window)) matching.push_back(&b);
    // The empty case has to leave before the modulo below, which would divide by zero; menu uses
    // the false to move on to its next intent.
    if (matching.empty()) return false;
    return press(*matching[decide_.next() % matching.size()]);
}

bool ScreenWalk::confirm(const ScreenButton& ok) {
    const engine::GameObject* window = window_of(ok);
    // The dice are drawn last, so no draw is spent once the policy was read or where none is
    // offered. The flag is set before the search: a privacy button that cannot be pressed still
    // uses up the one reading, and OK is pressed instead.
    if (!read_privacy_ && offers(window, roles::kPrivacy) && decide_.chance(model_.read_privacy)) {
        read_privacy_ = true;
        if (const ScreenButton* privacy = first(roles::kPrivacy, window)) return press(*privacy);
    }
    return press(ok);
}

bool ScreenWalk::close_window(const ScreenButton& close, double now) {
    const engine::GameObject* window = window_of(close);
    if (offers(window, roles::kClaim)) {
        // Claimed once; the next look at the window (showing what was won) closes it.
        if (!claimed_ && decide_.chance(model_.claim_daily))
            if (const ScreenButton* claim = first(roles::kClaim, window)) {
                claimed_ = true;
                return press(*claim);
            }
        // Reached when the claim was made on an earlier look, was declined by the draw or cannot
        // be pressed. Clearing the flag lets a later window be claimed again.
        claimed_ = false;
    } else if (offers(window, roles::kSpin)) {
        // The player starts it (or it started by itself) and watches it end.
        if (watching_since_ < 0) {
            watching_since_ = now;
            if (const ScreenButton* spin = first(roles::kSpin, window)) return press(*spin);
        }
        if (now - watching_since_ < kWatchSeconds) return true;
        watching_since_ = -1;
    }
    return press(close);
}

// With no pressable "home" beside it, a failed draw presses nothing and returns false, and act
// passes that on to its caller.
bool ScreenWalk::either(const ScreenButton& way_on, double chance) {
    if (decide_.chance(chance)) return press(way_on);
    const ScreenButton* home = first(roles::kHome, window_of(way_on));
    return home && press(*home);
}

bool ScreenWalk::menu(const ScreenButton& play) {
    double u = decide_.unit();
    for (const MenuIntent& intent : kMenuIntents) {
        // Going below zero means the draw fell into this slice. With chances 0.1 and 0.2, a draw
        // of 0.25 leaves 0.15 and then -0.05, so the second intent is taken. If it has no button,
        // u stays negative and the following intents are tried in turn, down to play.
        if ((u -= model_.*intent.chance) >= 0) continue;
        if (intent.one_of_many) {
            if (press_one_of(intent.role, nullptr)) return true;
        } else if (const ScreenButton* b = first(intent.role)) {
            return press(*b);
        }
    }
    return press(play);
}

bool ScreenWalk::playing(const ScreenButton& pause, double waited) {
    double u = decide_.unit();
    if ((u -= chance_within(model_.pause_per_minute, waited)) < 0) return press(pause);
    // One draw is cut into slices for pause, fail and complete, so at most one happens. With
    // chances 0.10, 0.05 and 0.02, a draw of 0.12 fails the level. The !fail test is needed
    // because u is already negative by then and would also count as complete.
    const bool fail = (u -= chance_within(model_.fail_per_minute, waited)) < 0;
    const bool complete = !fail && (u -= chance_within(model_.complete_per_minute, waited)) < 0;
    if (!fail && !complete) return true;
    return actions_.end_level(fail);
}

}  // namespace brickyard::sim
