#include "voxel/demos/grenade_exploder.h"

#include "platform/engine/log.h"
#include "platform/engine/particles.h"
#include "platform/engine/scene.h"
#include "platform/world/components.h"
#include "platform/world/settings.h"
#include "platform/world/voxel_world.h"

namespace BrickwiseDemos {

void GrenadeExploder::bind(engine::TypeBinder<GrenadeExploder>& b) {
    b.setting("damageRadius", &GrenadeExploder::damageRadius)
        .setting("damage", &GrenadeExploder::damage)
        .setting("explosionSound", &GrenadeExploder::explosionSound)
        .setting("hasExploded", &GrenadeExploder::hasExploded)
        .handler("OnCollisionEnter", &GrenadeExploder::OnCollisionEnter);
}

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
    engine::Ref<GrenadeExploder> self(this);
    body->add_first_contact_handler([self] {
        if (GrenadeExploder* g = self.get()) g->OnCollisionEnter();
    });
}

void GrenadeExploder::update() {
    if (!has_body_ || hasExploded) return;
    const world::PhysicsBody* body = game_object().get_component<world::PhysicsBody>();
    if (!body || !body->refused()) return;
    has_body_ = false;
    engine::log_warning("grenade '" + game_object().path() + "' from " + template_file() +
                            " was not thrown: it starts inside solid voxels (or at no number); it is removed",
                        &game_object());
    engine::destroy(&game_object());
}

void GrenadeExploder::OnCollisionEnter() {
    if (hasExploded) return;
    hasExploded = true;
    world::VoxelWorld* w = world::VoxelWorld::instance();
    if (!w) return;
    world::DamageOptions blast;
    blast.particles = false;
    blast.sound = false;
    blast.cracks = false;
    blast.recoverable = false;
    w->damage_area(w->to_world_position(transform().position()), damageRadius, damage, blast);
    if (!explosionSound.empty()) w->play_destruction_sound(explosionSound, transform().position());
    engine::ColorGradient gradient;
    gradient.keys = {{{1, 1, 0, 1}, 0}, {{1, 0.5f, 0.5f, 1}, 1}};
    w->particle_burst(w->to_world_position(transform().position()), engine::ParticleStyle::Explosion, 50, 10, nullptr, gradient);
    engine::destroy(&game_object());
}

}  // namespace BrickwiseDemos
