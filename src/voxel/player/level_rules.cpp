/*
 * Judges a running level once per frame: update refreshes the read-outs, then looks for a fall, a
 * foe's contact or a reached goal, in that order. A contact goes through take_hit, which lowers
 * health and starts the cooldown, and an empty health bar or either of the other verdicts goes to
 * end_level. That sets over_, after which update keeps the read-outs current but gives no further
 * verdict. The shown_ fields remember what was last written, so the texts change only when their
 * numbers do.
 */
#include "voxel/player/level_rules.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/audio.h"
#include "platform/engine/settings.h"
#include "platform/engine/log.h"
#include "platform/engine/registry.h"
#include "platform/engine/scene.h"
#include "platform/engine/time.h"
#include "platform/engine/ui.h"
#include "platform/world/types.h"
#include "platform/world/voxel_world.h"
#include "voxel/player/player_controller.h"

namespace player {
namespace {

// Distance from a point to the nearest point of the box.
double distance_to_box(world::Vector3d p, const PlayerBody& body) {
    // On each axis at most one difference is positive, and between the faces the 0 wins. For a box
    // from 2 to 2.6 and a point at 4, the candidates are -2, 0 and 1.4, so dx is 1.4; a point
    // inside the box has distance 0.
    const double dx = std::max({body.min.x - p.x, 0.0, p.x - body.max.x});
    const double dy = std::max({body.min.y - p.y, 0.0, p.y - body.max.y});
    const double dz = std::max({body.min.z - p.z, 0.0, p.z - body.max.z});
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

}  // namespace

void LevelRules::bind(engine::TypeBinder<LevelRules>& b) {
    b.setting("player", &LevelRules::player)
        .setting("uiManager", &LevelRules::uiManager)
        .setting("goalText", &LevelRules::goalText)
        .setting("fallOutHeight", &LevelRules::fallOutHeight)
        .setting("foeReach", &LevelRules::foeReach)
        .setting("goalPlacements", &LevelRules::goalPlacements)
        .setting("healthText", &LevelRules::healthText)
        .setting("hurtFlash", &LevelRules::hurtFlash)
        .setting("health", &LevelRules::health)
        .setting("foeDamage", &LevelRules::foeDamage)
        .setting("hitCooldown", &LevelRules::hitCooldown)
        .setting("flashSeconds", &LevelRules::flashSeconds)
        .setting("hurtSound", &LevelRules::hurtSound)
        .setting("foeType", &LevelRules::foeType);
}

bool LevelRules::foe_within_reach(const PlayerController& p) {
    const world::VoxelWorld* w = world::VoxelWorld::instance();
    if (!w) return false;
    const PlayerBody& body = p.body();
    const auto near = [&](engine::Component& c) {
        return c.is_active_and_enabled() && distance_to_box(w->to_world_position(c.transform().position()), body) <= foeReach;
    };
    // Searched among the components of the registered type by that name: the search runs every
    // frame over the whole scene.
    if (!foe_type_ || foe_type_name_ != foeType) {
        // Looked up again when foeType changes, and on each call for as long as the name is not
        // registered.
        foe_type_ = engine::Registry::global().find(foeType);
        foe_type_name_ = foeType;
    }
    if (foe_type_) return engine::find_first_component(*foe_type_, near) != nullptr;
    // With no registered type to search by, every component's type name is compared instead.
    return engine::find_first_component([&](engine::Component& c) { return c.type_name() == foeType && near(c); }) != nullptr;
}

void LevelRules::take_hit() {
    // Clamped so the read-out never drops below 0: a hit of 25 on 10 health leaves 0, not -15.
    health = std::max(0, health - foeDamage);
    next_hit_at_ = engine::game_time() + hitCooldown;
    engine::log_info("The player was hit by a foe: health " + std::to_string(health), &game_object());
    show_health();
    if (engine::GameObject* flash = hurtFlash.get()) {
        flash->set_active(true);
        flash_until_ = engine::game_time() + flashSeconds;
    }
    // A stored "sound" value above 0 mutes the hit.
    if (!hurtSound.empty() && engine::settings().get_int("sound") <= 0) {
        auto* source = game_object().get_component<engine::AudioSource>();
        // The source is added on the first audible hit and found again by the later ones.
        if (!source) source = game_object().add_component<engine::AudioSource>();
        source->play_one_shot(hurtSound);
    }
}

void LevelRules::show_health() {
    engine::GameObject* o = healthText.get();
    // shown_health_ starts at -1, so the first frame writes the text even though no hit has
    // happened.
    if (!o || shown_health_ == health) return;
    shown_health_ = health;
    if (auto* text = o->get_component<engine::Text>()) text->text = "Health " + std::to_string(health);
}

void LevelRules::end_level(const char* handler, const std::string& why) {
    // Set before the UIManager is looked up, so a scene without one gives a single warning rather
    // than one per frame.
    over_ = true;
    engine::log_info(why, &game_object());
    engine::GameObject* target = uiManager.get();
    engine::Component* ui = target ? target->get_component("UIManager") : nullptr;
    // Falls back to the first UIManager in the scene when uiManager is unset or its object does
    // not carry one.
    if (!ui) ui = engine::find_first_component([](engine::Component& c) { return c.type_name() == "UIManager"; });
    if (!ui) {
        engine::log_warning(std::string("level rules: no UIManager in the scene to call ") + handler, &game_object());
        return;
    }
    engine::call_handler(*ui, handler);
}

void LevelRules::update() {
    PlayerController* p = player.get();
    if (!p || !p->in_world()) return;
    const bool has_goal = goalPlacements > 0;
    // The count shown is capped at the goal, so 12 voxels placed towards 10 read as 10/10.
    if (engine::GameObject* o = goalText.get(); has_goal && o && shown_placements_ != p->placed_count()) {
        shown_placements_ = p->placed_count();
        if (auto* text = o->get_component<engine::Text>())
            text->text = "Goal: place " + std::to_string(goalPlacements) + " voxels (" +
                         std::to_string(std::min(shown_placements_, goalPlacements)) + "/" +
                         std::to_string(goalPlacements) + ")";
    }
    show_health();
    // Stands above the over_ check so that the flash of a fatal hit can still be hidden after the
    // level has ended.
    if (engine::GameObject* flash = hurtFlash.get(); flash && flash->active_self() && engine::game_time() >= flash_until_)
        flash->set_active(false);
    // Behind the pause, fail or complete panel the level stands frozen and reaches no verdict.
    if (over_ || engine::time_scale() <= 0) return;
    // The order settles ties: a fall on the frame the goal is reached fails the level, and a hit
    // on that frame is taken first, leaving completion to a later frame if the player survives.
    if (p->body().feet().y < fallOutHeight) {
        end_level("FailGame", "Level failed: the player fell out of the world");
    } else if (foe_within_reach(*p) && engine::game_time() >= next_hit_at_) {
        // With the default 100 health and 25 damage, the fourth hit brings health to 0 and fails
        // the level on the same frame.
        take_hit();
        if (health <= 0) end_level("FailGame", "Level failed: the foes took all the player's health");
    } else if (has_goal && p->placed_count() >= goalPlacements) {
        end_level("CompleteGame", "Level complete: " + std::to_string(goalPlacements) + " voxels placed");
    }
}

}  // namespace player
