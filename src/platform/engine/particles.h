// Particles: short-lived bursts simulated on the CPU by the engine (stepped after the late
// frame work, on scaled time) and drawn by the window as camera-facing quads. Called on the
// main thread.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "platform/engine/math.h"

namespace engine {

enum class ParticleStyle { Explosion = 0 };

struct GradientColorKey {
    Color color;
    float time = 0;   // 0..1 of a particle's life
};

// Colour over a particle's life: keys in time order, linear between them, the end keys held
// before the first and after the last. No keys reads as opaque white.
struct ColorGradient {
    std::vector<GradientColorKey> keys;
    Color evaluate(float t) const;
};

struct ParticleBurst {
    ParticleStyle style = ParticleStyle::Explosion;
    Vector3 position;
    int count = 50;
    float intensity = 1;                 // speed and size grow with it
    std::optional<Color> material;       // the colour of what burst (a voxel's material), or none
    ColorGradient gradient;
};

// One live particle, as the renderer draws it.
struct Particle {
    Vector3 position;
    Vector3 velocity;
    Color color;
    float size = 0.1f;   // edge of its quad, world units
    float age = 0, life = 1;
    Color material{1, 1, 1, 1};
    std::size_t burst = 0;   // which burst's gradient colours it
};

class ParticleSystem {
public:
    // More live particles than this are not made; a burst past it makes what fits.
    static constexpr std::size_t kMaxParticles = 8192;

    ParticleSystem();
    // Adds a burst. Bad numbers (a count below 1, an intensity that is not a finite number
    // above 0, a position that is not finite) make nothing and log a warning.
    void emit(const ParticleBurst& burst);
    // Moves, ages and colours every particle; those past their life are gone.
    void step(float dt);
    void clear();
    std::span<const Particle> particles() const { return particles_; }

private:
    float next_unit();   // [0, 1), the system's own sequence so bursts never shift game randoms

    std::vector<Particle> particles_;
    std::vector<ColorGradient> gradients_;   // by burst slot, reused once its particles are gone
    std::vector<std::size_t> live_per_gradient_;
    unsigned long long random_state_ = 0x9E3779B97F4A7C15ull;
};

// The running game's particle system.
ParticleSystem& particle_system();
void emit_particle_burst(const ParticleBurst& burst);

}  // namespace engine
