/*
 * Plays a particle explosion at its object's position from a routine that start launches, once
 * after firstDelay and then again after every interval, with position, count and intensity read
 * afresh for each burst.
 */
#include "voxel/particle_burst_preview.h"

#include "platform/engine/particles.h"

void ParticleBurstPreview::bind(engine::TypeBinder<ParticleBurstPreview>& b) {
    b.setting("firstDelay", &ParticleBurstPreview::firstDelay)
        .setting("interval", &ParticleBurstPreview::interval)
        .setting("count", &ParticleBurstPreview::count, 0, 10000)
        .setting("intensity", &ParticleBurstPreview::intensity);
}

void ParticleBurstPreview::start() { start_routine(burst_now_and_then()); }

engine::Routine ParticleBurstPreview::burst_now_and_then() {
    co_await engine::WaitForSeconds{firstDelay};
    for (;;) {
        engine::ParticleBurst burst;
        burst.style = engine::ParticleStyle::Explosion;
        burst.position = transform().position();
        burst.count = count;
        burst.intensity = intensity;
        // The grenade's colours: yellow sparks cooling to a pale red.
        burst.gradient.keys = {{{1, 1, 0, 1}, 0}, {{1, 0.5f, 0.5f, 1}, 1}};
        engine::emit_particle_burst(burst);
        // Tested after the emit, so an interval of 0 or less still gives one burst before the
        // routine ends.
        if (interval <= 0) co_return;
        co_await engine::WaitForSeconds{interval};
    }
}
