#include "voxel/demos/grenade_exploder.h"

#include "platform/engine/particles.h"
#include "platform/engine/scene.h"
#include "platform/voxel_world.h"

namespace BrickwiseDemos {

void GrenadeExploder::bind(engine::TypeBinder<GrenadeExploder>& b) {
    b.setting("damageRadius", &GrenadeExploder::damageRadius)
        .setting("damage", &GrenadeExploder::damage)
        .setting("explosionSound", &GrenadeExploder::explosionSound)
        .setting("hasExploded", &GrenadeExploder::hasExploded)
        .handler("OnCollisionEnter", &GrenadeExploder::OnCollisionEnter);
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
