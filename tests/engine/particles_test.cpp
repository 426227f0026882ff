// The engine's particle system and the render pipeline's begin-camera event.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine_fixture.h"
#include "platform/engine/particles.h"
#include "platform/engine/render_events.h"

namespace {

using engine::Color;
using engine::ParticleBurst;

class ParticlesTest : public engine_test::EngineTest {
protected:
    engine::ParticleSystem& system() { return runtime_->particles(); }
    // The gradient starts at green 1, blue 0 and ends at 0.5 for both, so a fresh particle is
    // exactly {1, 1, 0, 1} and ageing shows as falling green. The tests below compare against
    // these numbers and the position {1, 2, 3}.
    ParticleBurst explosion(int count = 50, float intensity = 10) {
        ParticleBurst b;
        b.position = {1, 2, 3};
        b.count = count;
        b.intensity = intensity;
        b.gradient.keys = {{{1, 1, 0, 1}, 0}, {{1, 0.5f, 0.5f, 1}, 1}};
        return b;
    }
};

TEST(ColorGradient, InterpolatesBetweenKeysAndHoldsTheEnds) {
    engine::ColorGradient g;
    // Without keys the gradient is opaque white.
    EXPECT_EQ(g.evaluate(0.5f), (Color{1, 1, 1, 1}));
    g.keys = {{{1, 1, 0, 1}, 0.25f}, {{1, 0.5f, 0.5f, 1}, 0.75f}};
    // Halfway between the keys, t = 0.5 gives (0.5 - 0.25) / (0.75 - 0.25) = 0.5, so green is 0.75
    // and blue 0.25. Times outside the keys hold the nearer end, and NaN reads the first key.
    struct Case {
        float t;
        Color expected;
    } cases[] = {{0, {1, 1, 0, 1}}, {0.25f, {1, 1, 0, 1}}, {0.5f, {1, 0.75f, 0.25f, 1}}, {0.75f, {1, 0.5f, 0.5f, 1}},
                 {1, {1, 0.5f, 0.5f, 1}}, {std::numeric_limits<float>::quiet_NaN(), {1, 1, 0, 1}}};
    for (const Case& c : cases) EXPECT_EQ(g.evaluate(c.t), c.expected) << c.t;
}

TEST_F(ParticlesTest, ABurstSpreadsOutFallsAndIsGoneAfterItsLife) {
    engine::emit_particle_burst(explosion());
    ASSERT_EQ(system().particles().size(), 50u);
    for (const auto& p : system().particles()) {
        EXPECT_EQ(p.position, (engine::Vector3{1, 2, 3}));
        EXPECT_EQ(p.color, (Color{1, 1, 0, 1}));   // the gradient's first key
        EXPECT_GT(p.velocity.magnitude(), 0);
    }
    frames(12);   // 0.2 s
    float spread = 0;
    for (const auto& p : system().particles()) spread = std::max(spread, (p.position - engine::Vector3{1, 2, 3}).magnitude());
    // The spread stays 0 if no particle is left, so this also shows that some are still alive for
    // the index below.
    EXPECT_GT(spread, 1.0f);
    EXPECT_LT(system().particles()[0].color.g, 1.0f);   // cooling towards the last key
    frames(60 * 2);   // every life is at most 1.2 s
    EXPECT_TRUE(system().particles().empty());
}

TEST_F(ParticlesTest, AMaterialColourTintsTheGradient) {
    ParticleBurst b = explosion(4);
    b.material = Color{0.5f, 0.25f, 1, 1};
    system().emit(b);
    // The tint multiplies channel by channel: {1, 1, 0, 1} by {0.5, 0.25, 1, 1} is {0.5, 0.25, 0,
    // 1}, so a channel at 0 stays 0.
    for (const auto& p : system().particles()) EXPECT_EQ(p.color, (Color{0.5f, 0.25f, 0, 1}));
}

TEST_F(ParticlesTest, ParticlesStandStillWhileTheGameIsPaused) {
    system().emit(explosion(10));
    engine::Vector3 before = system().particles()[0].position;
    engine::set_time_scale(0);
    frames(30);
    EXPECT_EQ(system().particles()[0].position, before);
    EXPECT_EQ(system().particles().size(), 10u);
}

TEST_F(ParticlesTest, BadBurstsMakeNothingAndWarn) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    ParticleBurst at_nan = explosion();
    at_nan.position.x = nan;
    // Zero and negative counts, zero and NaN intensity, and a NaN position are each refused with
    // one warning, which makes five.
    for (const ParticleBurst& b : {explosion(0), explosion(-5), explosion(10, 0), explosion(10, nan), at_nan}) system().emit(b);
    EXPECT_TRUE(system().particles().empty());
    int warnings = 0;
    // Searching backwards from position 0 matches only at the start, so this is a prefix test that
    // adds 0 or 1.
    for (const auto& e : log_->entries()) warnings += e.message.rfind("particle burst ignored", 0) == 0;
    EXPECT_EQ(warnings, 5);
}

TEST_F(ParticlesTest, BurstsPastTheCapacityMakeWhatFits) {
    // This leaves room for 10, so the next burst is cut from 50 to 10 and the third adds nothing.
    system().emit(explosion(int(engine::ParticleSystem::kMaxParticles) - 10));
    system().emit(explosion(50));
    EXPECT_EQ(system().particles().size(), engine::ParticleSystem::kMaxParticles);
    system().emit(explosion(50));
    EXPECT_EQ(system().particles().size(), engine::ParticleSystem::kMaxParticles);
    // Gradient slots are reused once their particles are gone: colours stay right.
    frames(90);
    // The 90 frames above are 1.5 s, longer than any life, so only green particles are left to
    // check.
    ParticleBurst green = explosion(5);
    green.gradient.keys = {{{0, 1, 0, 1}, 0}};
    system().emit(green);
    for (const auto& p : system().particles()) EXPECT_EQ(p.color, (Color{0, 1, 0, 1}));
}

TEST(BeginCameraRendering, ReachesSubscribersUntilTheirHandleIsDropped) {
    int calls = 0;
    engine::Vector3 seen;
    // Declared ahead of the first handler, which captures it by reference and so sees the handle
    // assigned later.
    std::shared_ptr<void> second;
    auto first = engine::on_begin_camera_rendering([&](const engine::RenderContext&, const engine::RenderCamera& camera) {
        ++calls;
        seen = camera.position;
        second.reset();   // dropping another's handle while handlers run
    });
    second = engine::on_begin_camera_rendering([&](const engine::RenderContext&, const engine::RenderCamera&) { calls += 100; });
    engine::RenderCamera camera;
    camera.position = {1, 2, 3};
    engine::begin_camera_rendering({}, camera);
    // The second handler would have added 100, so a handler dropped during the event is not called
    // even in that same event.
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(seen, (engine::Vector3{1, 2, 3}));
    first.reset();
    engine::begin_camera_rendering({}, camera);
    EXPECT_EQ(calls, 1);
}

}  // namespace
