/*
 * Simulates a capped pool of short-lived particles thrown out in bursts. emit adds the particles
 * and gives their burst a gradient slot, and step then ages, moves and recolours them.
 * live_per_gradient_ counts the particles still using each slot, so that an emptied one can be
 * reused. Particles refer to their slot by index, so a slot must keep its place while its count is
 * above zero.
 */
#include "platform/engine/particles.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/runtime.h"
#include "platform/engine/log.h"

namespace engine {

namespace {

constexpr float kGravity = -6.0f;
constexpr float kDrag = 1.8f;   // per second: fast sparks slow down before they fall

Color lerp(Color a, Color b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

Color multiply(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

bool finite(Vector3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

Color ColorGradient::evaluate(float t) const {
    if (keys.empty()) return {1, 1, 1, 1};
    // The negated test also sends a NaN t to the first key.
    if (!(t > keys.front().time)) return keys.front().color;
    for (std::size_t i = 1; i < keys.size(); ++i) {
        const GradientColorKey& a = keys[i - 1];
        const GradientColorKey& b = keys[i];
        if (t <= b.time) {
            // Earlier keys have been ruled out, so a.time < t <= b.time. Between keys at 0 and
            // 0.5, t = 0.125 blends a quarter of the way from a to b.
            float span = b.time - a.time;
            return span > 0 ? lerp(a.color, b.color, (t - a.time) / span) : b.color;
        }
    }
    return keys.back().color;
}

ParticleSystem::ParticleSystem() { particles_.reserve(1024); }

float ParticleSystem::next_unit() {
    // splitmix64: cheap, and the same sequence in every run.
    unsigned long long z = (random_state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    // The top 24 bits fit a float exactly, and scaling by 2^-24 gives a value from 0 up to but not
    // including 1.
    return static_cast<float>(z >> 40) * (1.0f / 16777216.0f);
}

void ParticleSystem::emit(const ParticleBurst& burst) {
    if (burst.count < 1 || !std::isfinite(burst.intensity) || burst.intensity <= 0 || !finite(burst.position)) {
        log_warning("particle burst ignored: count " + std::to_string(burst.count) + ", intensity " +
                    std::to_string(burst.intensity) + " (a count of 1 or more and a finite intensity above 0 are needed)");
        return;
    }
    // The inner min keeps the unsigned subtraction from wrapping. A burst larger than the room
    // left is cut short, not refused.
    std::size_t room = kMaxParticles - std::min(kMaxParticles, particles_.size());
    std::size_t count = std::min(room, static_cast<std::size_t>(burst.count));
    if (count == 0) return;

    // A slot with a zero count has no particles left, so its gradient may be overwritten.
    std::size_t slot = 0;
    while (slot < live_per_gradient_.size() && live_per_gradient_[slot] != 0) ++slot;
    if (slot == live_per_gradient_.size()) {
        live_per_gradient_.push_back(0);
        gradients_.emplace_back();
    }
    gradients_[slot] = burst.gradient;
    live_per_gradient_[slot] = count;

    const Color material = burst.material.value_or(Color{1, 1, 1, 1});
    // Speed grows with the square root of the intensity: intensity 10 throws sparks about 5 m.
    const float speed = 2.5f * std::sqrt(burst.intensity);
    // Intensity 10 gives a base size of 0.4; from 40 upwards it stays at 1.
    const float size = 0.2f * (1.0f + 0.1f * std::min(burst.intensity, 40.0f));
    for (std::size_t i = 0; i < count; ++i) {
        // A direction on the unit sphere, lifted a little so a burst on the ground fans upwards.
        float y = next_unit() * 2 - 1;
        float angle = next_unit() * 6.2831853f;
        float ring = std::sqrt(std::max(0.0f, 1 - y * y));
        Vector3 direction{ring * std::cos(angle), y * 0.8f + 0.35f, ring * std::sin(angle)};
        Particle p;
        p.position = burst.position;
        p.velocity = direction * (speed * (0.35f + 0.65f * next_unit()));
        p.size = size * (0.6f + 0.8f * next_unit());
        p.life = 0.6f + 0.6f * next_unit();
        p.material = material;
        p.burst = slot;
        p.color = multiply(gradients_[slot].evaluate(0), material);
        particles_.push_back(p);
    }
}

void ParticleSystem::step(float dt) {
    if (!(dt > 0)) return;
    // Exponential decay makes the drag of two steps of 0.01 equal that of one step of 0.02.
    const float drag = std::exp(-kDrag * dt);
    for (std::size_t i = 0; i < particles_.size();) {
        Particle& p = particles_[i];
        p.age += dt;
        if (p.age >= p.life) {
            // The count must drop while p still names the dead particle's slot. The last particle
            // then fills the gap and i stays put, so the moved one is still handled in this step.
            --live_per_gradient_[p.burst];
            p = particles_.back();
            particles_.pop_back();
            continue;
        }
        p.velocity = p.velocity * drag;
        p.velocity.y += kGravity * dt;
        p.position += p.velocity * dt;
        float t = p.age / p.life;
        p.color = multiply(gradients_[p.burst].evaluate(t), p.material);
        // Fade out over the last third of the life.
        p.color.a *= std::min(1.0f, 3.0f * (1.0f - t));
        ++i;
    }
}

void ParticleSystem::clear() {
    particles_.clear();
    // Without this the slots would stay taken, since no particle is left to count them down.
    std::fill(live_per_gradient_.begin(), live_per_gradient_.end(), 0);
}

ParticleSystem& particle_system() { return Runtime::current().particles(); }
void emit_particle_burst(const ParticleBurst& burst) { particle_system().emit(burst); }

}  // namespace engine
