/*
 * Carries the menu's choices into a level scene by overwriting fields of other components before
 * they use them. In awake it reads the stored mode and the session's weather, time of day and
 * character, then writes to the world preview, foes, rules, overlay and hand image. Every target
 * is optional, and one that is not set is skipped. The next-level button waits for start, since it
 * depends on the active scene's index.
 */
#include "voxel/player/level_setup.h"

#include "app/preference_keys.h"
#include "app/session_choices.h"
#include "platform/engine/object.h"
#include "platform/engine/scene.h"
#include "platform/engine/settings.h"
#include "platform/engine/ui.h"
#include "voxel/demos/demo.h"
#include "voxel/player/level_rules.h"
#include "voxel/weather_overlay.h"
#include "voxel/world_preview.h"

namespace player {
namespace {

// The menu's modes (the buttons' arguments): 0 Creative, 1 Survival, 2 Explore.
int mode_of_stored(int stored) { return stored == 1 ? LevelSetup::Level : LevelSetup::Build; }

}  // namespace

void LevelSetup::bind(engine::TypeBinder<LevelSetup>& b) {
    b.setting("world", &LevelSetup::world)
        .setting("rules", &LevelSetup::rules)
        .setting("demo", &LevelSetup::demo)
        .setting("weatherOverlay", &LevelSetup::weatherOverlay)
        .setting("goal", &LevelSetup::goal)
        .setting("hand", &LevelSetup::hand)
        .setting("nextLevelButton", &LevelSetup::nextLevelButton)
        .setting("nightDarkness", &LevelSetup::nightDarkness)
        .setting("masonColor", &LevelSetup::masonColor)
        .setting("scoutColor", &LevelSetup::scoutColor)
        .setting("minerColor", &LevelSetup::minerColor)
        .setting("mode", &LevelSetup::mode)
        .setting("weather", &LevelSetup::weather)
        .setting("timeOfDay", &LevelSetup::timeOfDay)
        .setting("character", &LevelSetup::character);
}

void LevelSetup::awake() {
    // Without the key, the mode written in the scene stands. A stored 1 gives Level; any other
    // number, such as 0 or 2, gives Build.
    if (engine::settings().has_key(StoredKeys::Modes))
        mode = mode_of_stored(engine::settings().get_int(StoredKeys::Modes));
    weather = SessionChoices::weather();
    timeOfDay = SessionChoices::timeOfDay();
    character = SessionChoices::character();

    if (WorldPreview* w = world.get()) {
        if (mode == Level) w->keepEdits = false;
        // Any other value, such as no choice at all, leaves the scene's own darkness alone.
        if (timeOfDay == SessionChoices::Night) w->darkness = nightDarkness;
        if (timeOfDay == SessionChoices::Day) w->darkness = 0;
    }
    if (mode == Build) {
        if (BrickwiseDemos::Demo* d = demo.get()) d->numberOfFoes = 0;
        // A goal of 0 makes LevelRules skip both its progress text and its completion test, so the
        // build mode can still fail but never completes.
        if (LevelRules* r = rules.get()) r->goalPlacements = 0;
        if (engine::GameObject* g = goal.get()) g->set_active(false);
    }
    // No choice keeps the overlay's own kind, while a choice other than Rainy or Snowy clears it
    // to None.
    if (WeatherOverlay* overlay = weatherOverlay.get(); overlay && weather != SessionChoices::kNotChosen)
        overlay->kind = weather == SessionChoices::Rainy   ? WeatherOverlay::Rain
                        : weather == SessionChoices::Snowy ? WeatherOverlay::Snow
                                                           : WeatherOverlay::None;
    // masonColor also serves any chosen character that is neither Scout nor Miner.
    if (engine::GameObject* h = hand.get(); h && character != SessionChoices::kNotChosen) {
        if (auto* image = h->get_component<engine::Image>())
            image->color = character == SessionChoices::Scout   ? scoutColor
                           : character == SessionChoices::Miner ? minerColor
                                                                : masonColor;
    }
}

// The build list is known once the scene is the active one.
void LevelSetup::start() {
    // Indices count from 0: with 3 scenes in the build, index 1 shows the button (2 < 3) and index
    // 2 hides it (3 < 3 fails).
    if (engine::GameObject* next = nextLevelButton.get())
        next->set_active(engine::active_scene_index() + 1 < engine::scene_count_in_build());
}

}  // namespace player
