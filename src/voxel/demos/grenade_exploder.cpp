/*
 * Carries a grenade from creation to removal. awake() hooks the body's first contact, update()
 * watches for a body the world refused, and OnCollisionEnter() does the blast, calling
 * destroy_foes_in_blast() once the voxels are damaged. Two flags hold the state: hasExploded
 * limits the blast to one run, and has_body_ tells update() whether there is still a refusal to
 * watch for.
 */
#include "voxel/demos/grenade_exploder.h"

#include <vector>

#include "platform/engine/log.h"
#include "platform/engine/particles.h"
#include "platform/engine/registry.h"
#include "platform/engine/scene.h"
#include "platform/world/components.h"
#include "platform/world/settings.h"
#include "platform/world/voxel_world.h"
#include "voxel/demos/foe_controller.h"

namespace BrickwiseDemos {

namespace {
constexpr int kDestroyEnemyGoal = 1;   // Quillon.QuestManager's DESTROY_ENEMY
}  // namespace

void GrenadeExploder::bind(engine::TypeBinder<GrenadeExploder>& b) {
    b.setting("damageRadius", &GrenadeExploder::damageRadius, 0, 32)
        .setting("damage", &GrenadeExploder::damage)
        .setting("explosionSound", &GrenadeExploder::explosionSound)
        .setting("hasExploded", &GrenadeExploder::hasExploded)
        .handler("OnCollisionEnter", &GrenadeExploder::OnCollisionEnter);
}

// Serves the warnings only; an object with no source template is described as coming from its
// scene.
std::string GrenadeExploder::template_file() const {
    const std::string& name = game_object().source_template();
    return name.empty() ? "its scene" : "assets/templates/" + name + ".json";
}

void GrenadeExploder::awake() {
    world::PhysicsBody* body = game_object().get_component<world::PhysicsBody>();
    has_body_ = body != nullptr;
    if (!body) {
        engine::log_warning("grenade '" + game_object().path() + "' from " + template_file() +
                                " has no PhysicsBody: it never goes off by itself",
                            &game_object());
        return;
    }
    // The handler is kept by the body, so it holds a weak handle and does nothing once this
    // component is gone.
    engine::Ref<GrenadeExploder> self(this);
    body->add_first_contact_handler([self] {
        if (GrenadeExploder* g = self.get()) g->OnCollisionEnter();
    });
}

void GrenadeExploder::update() {
    // The refusal is polled each frame rather than read once in awake(). An exploded grenade is
    // skipped, as is one whose warning has already been given.
    if (!has_body_ || hasExploded) return;
    const world::PhysicsBody* body = game_object().get_component<world::PhysicsBody>();
    if (!body || !body->refused()) return;
    // Cleared first so that the warning comes once, even if update() runs again before the object
    // is removed.
    has_body_ = false;
    engine::log_warning("grenade '" + game_object().path() + "' from " + template_file() +
                            " was not thrown: it starts inside solid voxels (or at no number); it is removed",
                        &game_object());
    engine::destroy(&game_object());
}

// Every live foe whose position lies within the blast's radius is destroyed, each with one line
// "Enemy destroyed: NAME" and one step of the quests' "destroy enemy" goal.
void GrenadeExploder::destroy_foes_in_blast() {
    const engine::Vector3 centre = transform().position();
    const float reach = static_cast<float>(damageRadius);
    // Foes are collected during the search and destroyed after it, so the scene is not changed
    // while it is being walked.
    std::vector<engine::GameObject*> hit;
    engine::find_first_component([&](engine::Component& c) {
        if (!c.is_active_and_enabled() || !dynamic_cast<FoeController*>(&c)) return false;
        const engine::Vector3 d = c.transform().position() - centre;
        // Compares squares, which avoids a root, and the rim counts as inside: with radius 5, an
        // offset of (3, 4, 0) gives 25 <= 25 and is hit, while (4, 4, 0) gives 32 and is not.
        if (d.x * d.x + d.y * d.y + d.z * d.z <= reach * reach) hit.push_back(&c.game_object());
        return false;
    });
    // The quests' "destroy enemy" goal (goal 1 of the scene's quest manager, reached by name).
    engine::Component* quests = hit.empty() ? nullptr : engine::find_first_component([](engine::Component& c) {
        return c.is_active_and_enabled() && c.type_name() == "Quillon.QuestManager";
    });
    for (engine::GameObject* foe : hit) {
        engine::log_info("Enemy destroyed: " + foe->name(), &game_object());
        engine::destroy(foe);
        if (quests) engine::call_handler(*quests, "OnAchieveQuestGoal", kDestroyEnemyGoal);
    }
}

void GrenadeExploder::OnCollisionEnter() {
    if (hasExploded) return;
    // Set before the blast, so a further contact or handler call arriving while it runs returns at
    // once.
    hasExploded = true;
    world::VoxelWorld* w = world::VoxelWorld::instance();
    if (!w) return;
    world::DamageOptions blast;
    blast.particles = false;
    blast.sound = false;
    blast.cracks = false;
    blast.recoverable = false;
    w->damage_area(w->to_world_position(transform().position()), damageRadius, damage, blast);
    destroy_foes_in_blast();
    if (!explosionSound.empty()) w->play_destruction_sound(explosionSound, transform().position());
    engine::ColorGradient gradient;
    // The particles go from yellow at key 0 to light red at key 1.
    gradient.keys = {{{1, 1, 0, 1}, 0}, {{1, 0.5f, 0.5f, 1}, 1}};
    w->particle_burst(w->to_world_position(transform().position()), engine::ParticleStyle::Explosion, 50, 10, nullptr, gradient);
    // Comes last because the steps above still read this object's transform.
    engine::destroy(&game_object());
}

}  // namespace BrickwiseDemos
