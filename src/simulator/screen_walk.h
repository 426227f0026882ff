// How a simulated player chooses its next press on the screen it sees. The choice is read from
// the roles the scenes give their buttons (Button.role: "close", "play", "choose", ...), never
// from scene names or object paths, so a new screen whose buttons carry these roles is walked as
// it is. The player model's intents (screens.*, gameplay.*) are the chances of the roles.
//
// Only the buttons on screen count: active in the hierarchy and enabled; the player presses only
// interactable ones, while a disabled one still tells what its window offers (a claim button
// greyed out until a reward is ready).
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "sandbox/ads/ad_dice.h"
#include "simulator/player_model.h"

namespace engine {
class Button;
class GameObject;
class Runtime;
}  // namespace engine

namespace brickyard::sim {

// The roles a scene may give a button, and what the player does with them. A screen is looked
// at in this order, the first role found (in scene order) deciding; a button's window is its
// parent object.
namespace roles {
// Pressed first: a notice's OK, the intro's OK, a tutorial's "Got it".
inline constexpr std::string_view kConfirm = "confirm";
// Beside a confirm button: opened once a session at screens.read_privacy before confirming.
inline constexpr std::string_view kPrivacy = "privacy";
// Closes its window (a panel, a kit window, "No" of a question).
inline constexpr std::string_view kClose = "close";
// Beside a close button: claimed at screens.claim_daily (once, then the window is closed).
inline constexpr std::string_view kClaim = "claim";
// Beside a close button: pressed when the window appears, watched for kWatchSeconds, closed.
inline constexpr std::string_view kSpin = "spin";
// One of equal choices sharing a parent (a selection panel): one at random.
inline constexpr std::string_view kChoose = "choose";
// A pause panel's way on: at gameplay.resume, else the "home" beside it.
inline constexpr std::string_view kResume = "resume";
// An end panel's way on: at gameplay.replay, else the "home" beside it.
inline constexpr std::string_view kReplay = "replay";
inline constexpr std::string_view kHome = "home";
// A menu: its default action; the other menu roles are tried first at their chances.
inline constexpr std::string_view kPlay = "play";
inline constexpr std::string_view kOffer = "offer";            // screens.accept_offer, one at random
inline constexpr std::string_view kEngagement = "engagement";  // screens.open_engagement, one at random
inline constexpr std::string_view kSettings = "settings";      // screens.open_settings
inline constexpr std::string_view kExit = "exit";              // screens.exit_and_stay
// Play going on: paused at gameplay.pause_per_minute; in a level the level also fails or
// completes at its rates.
inline constexpr std::string_view kPause = "pause";
// Never pressed, not even on a screen where nothing else is to be done (quits the app, leaves
// for a web page, a developer's cheat).
inline constexpr std::string_view kAvoid = "avoid";
}  // namespace roles

// How long the player watches what a "spin" button started.
inline constexpr double kWatchSeconds = 12;

// Every role above.
const std::vector<std::string_view>& button_roles();

struct ScreenButton {
    std::string path;
    engine::Button* button;
    bool pressable;  // interactable
};

// The buttons on screen under the runtime's roots, in scene order.
std::vector<ScreenButton> buttons_on_screen(engine::Runtime& rt);

class ScreenWalk {
public:
    struct Actions {
        std::function<void(const ScreenButton&)> press;
        // Ends the level being played, failed or completed; false when the screen is no level.
        std::function<bool(bool fail)> end_level;
    };

    // Draws from `decide`, which outlives the walk.
    ScreenWalk(const PlayerModel& model, sandbox::AdDice& decide, Actions actions);

    // Another scene: a window watched on the last one is forgotten.
    void new_scene() { watching_since_ = -1; }

    // One action on `screen` at `now`, `waited` seconds after the last one; false when no role
    // on screen gives the player something to do.
    bool act(const std::vector<ScreenButton>& screen, double now, double waited);

    // For a screen the roles say nothing about: presses one of the buttons not to be avoided, at
    // random. False when no button on screen can be pressed at all.
    bool press_anything(const std::vector<ScreenButton>& screen);

private:
    const ScreenButton* first(std::string_view role, const engine::GameObject* window = nullptr) const;
    bool offers(const engine::GameObject* window, std::string_view role) const;
    bool press(const ScreenButton& b);
    bool press_one_of(std::string_view role, const engine::GameObject* window);

    bool confirm(const ScreenButton& ok);
    bool close_window(const ScreenButton& close, double now);
    bool either(const ScreenButton& way_on, double chance);
    bool menu(const ScreenButton& play);
    bool playing(const ScreenButton& pause, double waited);

    const PlayerModel& model_;
    sandbox::AdDice& decide_;
    Actions actions_;
    const std::vector<ScreenButton>* screen_ = nullptr;
    bool read_privacy_ = false;
    bool claimed_ = false;
    double watching_since_ = -1;
};

}  // namespace brickyard::sim
