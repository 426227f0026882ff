// Voxel placeholders against a real runtime and a small hand-built world: recovery timings,
// renderer toggling, dynamic voxels and their consolidation, blasts that loosen voxels, and
// placeholders whose chunk unloads.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/log_sinks.h"
#include "engine/runtime.h"
#include "platform/engine/engine.h"
#include "platform/world/components.h"
#include "platform/world/settings.h"
#include "platform/world/types.h"
#include "platform/world/voxel_world.h"
#include "voxel/placeholder/voxel_placeholder.h"
#include "voxel/register_voxel_types.h"
#include "world/world_fixture.h"

namespace {

using Brickwise::VoxelPlaceholder;
using world::Vector3d;

class PlaceholderTest : public ::testing::Test {
protected:
    PlaceholderTest() {
        register_voxel_types();
        engine::add_log_sink(log_);
        runtime_ = std::make_unique<engine::Runtime>(engine::RuntimeOptions{BRICKYARD_ASSETS_DIR, 5});
        w_ = std::make_unique<world_test::TinyWorld>(1);
        // A floor at y = 10 over x, z in [0, 16).
        for (int x = 0; x < 16; ++x)
            for (int z = 0; z < 16; ++z) w_->place(x, 10, z, w_->stone);
        w_->stone->resistance_points = 10;
    }
    ~PlaceholderTest() override {
        w_.reset();
        runtime_.reset();
        engine::remove_log_sink(log_);
    }

    world::VoxelWorld& world() { return *w_->world; }
    // Frames of 1/20 s until `seconds` of game time have passed since the start; physics steps
    // as the world's host would.
    void run_until(double seconds) {
        while (engine::game_time() + 1e-6 < seconds) {
            runtime_->step(0.05);
            world().step_physics(0.05f);
        }
    }
    VoxelPlaceholder* placeholder_at(Vector3d p, bool create = false) {
        return dynamic_cast<VoxelPlaceholder*>(world().get_placeholder(p, create));
    }
    void look(engine::Vector3 from, engine::Vector3 forward) {
        world::CameraView view;
        view.position = from;
        view.forward = forward;
        world().set_camera(view);
    }

    std::shared_ptr<engine::CaptureSink> log_ = std::make_shared<engine::CaptureSink>();
    std::unique_ptr<engine::Runtime> runtime_;
    std::unique_ptr<world_test::TinyWorld> w_;
};

TEST_F(PlaceholderTest, DamageShowsCracksAndRecoversAfterTheLastHit) {
    const Vector3d voxel{3.5, 10.5, 3.5};
    struct Case {
        const char* name;
        std::vector<double> hits;   // game times of a 4-point hit
        bool destroy_at_1 = false;  // the voxel is emptied at 1 s
        double still_damaged_at, recovered_at;
    };
    const Case cases[] = {
        {"one hit", {0.0}, false, 2.05, 2.15},
        {"second hit at 1.5 s", {0.0, 1.5}, false, 3.55, 3.65},
        {"destroyed before recovery", {0.0}, true, 0, 2.15},
    };
    double base = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        w_->place(3, 10, 3, w_->stone);
        base = engine::game_time();
        size_t next = 0;
        auto hit_due = [&] {
            while (next < c.hits.size() && engine::game_time() + 1e-6 >= base + c.hits[next]) {
                world().damage_voxel(voxel, 4, {false, false, true, true});
                ++next;
            }
        };
        hit_due();
        VoxelPlaceholder* p = placeholder_at(voxel);
        ASSERT_NE(p, nullptr);
        engine::Ref<VoxelPlaceholder> ref = p;
        EXPECT_EQ(p->resistancePointsLeft, 6);
        ASSERT_TRUE(p->damageIndicator);
        EXPECT_TRUE(p->damageIndicator->enabled());
        EXPECT_EQ(p->damageIndicatorMaterial()->crack_step, 2);   // 40 % gone, in 5 steps
        if (c.destroy_at_1) {
            run_until(base + 1.0);
            world().clear_voxel(voxel);
        }
        while (engine::game_time() + 1e-6 < base + c.still_damaged_at) {
            runtime_->step(0.05);
            hit_due();
        }
        if (c.still_damaged_at > 0) {
            EXPECT_LT(p->resistancePointsLeft, 10);
            EXPECT_TRUE(p->damageIndicator->enabled());
        }
        run_until(base + c.recovered_at);
        ASSERT_TRUE(ref);
        EXPECT_EQ(p->resistancePointsLeft, c.destroy_at_1 ? 6 : 10);
        EXPECT_FALSE(p->damageIndicator->enabled());
    }
}

TEST_F(PlaceholderTest, IdlePlaceholdersAreDroppedAndKeepTheRecoveredResistance) {
    for (int i = 0; i < 70; ++i) world().damage_voxel({i % 16 + 0.5, 10.5, i / 16 + 0.5}, 4, {false, false, true, true});
    EXPECT_EQ(world().placeholder_count(), 70u);
    run_until(2.2);   // all recovered, indicators hidden
    // More damage elsewhere: on the way the idle ones go, the 30 new ones stay.
    for (int i = 70; i < 100; ++i) world().damage_voxel({i % 16 + 0.5, 10.5, i / 16 + 0.5}, 4, {false, false, true, true});
    run_until(2.3);
    EXPECT_EQ(world().placeholder_count(), 30u);
    // A dropped placeholder's voxel starts again from its full resistance.
    world().damage_voxel({0.5, 10.5, 0.5}, 4, {false, false, true, true});
    EXPECT_EQ(placeholder_at({0.5, 10.5, 0.5})->resistancePointsLeft, 6);
}

TEST_F(PlaceholderTest, WorldSpaceBoundsComeFromTheFirstModelRendererOrThePlaceholder) {
    world().damage_voxel({3.5, 10.5, 3.5}, 4, {false, false, true, true});
    VoxelPlaceholder* p = placeholder_at({3.5, 10.5, 3.5});
    ASSERT_NE(p, nullptr);
    world::Bounds b = p->GetWorldSpaceBounds();
    EXPECT_EQ(b.center.x, 3.5f);
    EXPECT_EQ(b.center.y, 10.5f);
    EXPECT_EQ(b.extents.z, 0.5f);
    engine::GameObject* part = engine::create_object("Part");
    part->transform().set_position({1, 2, 3});
    p->modelMeshRenderers = std::vector<engine::Ref<world::MeshRenderer>>{part->add_component<world::MeshRenderer>()};
    b = p->GetWorldSpaceBounds();
    EXPECT_EQ(b.center.z, 3.0f);
}

TEST_F(PlaceholderTest, ToggleRenderersRemembersEachRendererAndStartsFromFalse) {
    engine::GameObject* object = engine::create_object("Model");
    auto* p = object->add_component<VoxelPlaceholder>();
    std::vector<engine::Ref<world::MeshRenderer>> renderers;
    for (int i = 0; i < 3; ++i) renderers.emplace_back(engine::create_object("Part", object)->add_component<world::MeshRenderer>());
    renderers[1]->set_enabled(false);
    renderers.insert(renderers.begin() + 2, engine::Ref<world::MeshRenderer>());   // an absent entry is skipped
    p->ToggleRenderers(false);   // absent array: nothing
    EXPECT_FALSE(p->remembered_enable_state());
    p->modelMeshRenderers = renderers;

    p->ToggleRenderers(false);
    for (auto& r : renderers) {
        if (r) {
            EXPECT_FALSE(r->enabled());
        }
    }
    p->ToggleRenderers(true);
    EXPECT_TRUE(renderers[0]->enabled());
    EXPECT_FALSE(renderers[1]->enabled());
    EXPECT_TRUE(renderers[3]->enabled());

    // A fresh placeholder remembers nothing: enabling disables every renderer.
    auto* fresh = engine::create_object("Other")->add_component<VoxelPlaceholder>();
    fresh->modelMeshRenderers = renderers;
    fresh->ToggleRenderers(true);
    for (auto& r : renderers) {
        if (r) {
            EXPECT_FALSE(r->enabled());
        }
    }
    EXPECT_EQ(fresh->remembered_enable_state()->size(), 4u);
    EXPECT_EQ(fresh->modelMeshFilter(), nullptr);
    EXPECT_EQ(fresh->modelMeshRenderer(), renderers[0].get());
}

TEST_F(PlaceholderTest, ADynamicVoxelStaysWhileNearAndInViewAndMergesWhenTurnedAway) {
    w_->place(8, 13, 8, w_->stone);
    // The chunk's centre (8, 8, 8) is 50 units in front of the camera.
    look({8, 8, -42}, {0, 0, 1});
    VoxelPlaceholder* p = dynamic_cast<VoxelPlaceholder*>(world().make_voxel_dynamic({8.5, 13.5, 8.5}));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(world().voxel_at({8.5, 13.5, 8.5})->type_index, 0);
    EXPECT_EQ(world().dynamic_voxel_count(), 1u);
    p->CancelDynamic();
    run_until(4.5);   // it fell onto the floor and was tested every second
    EXPECT_EQ(world().dynamic_voxel_count(), 1u);
    EXPECT_NEAR(p->transform().position().y, 11.5f, 0.05f);
    look({8, 8, -42}, {0, 0, -1});
    run_until(4.95);
    EXPECT_EQ(world().dynamic_voxel_count(), 1u);   // the next test is at 5 s
    run_until(5.1);
    EXPECT_EQ(world().dynamic_voxel_count(), 0u);
    EXPECT_EQ(world().voxel_at({8.5, 11.5, 8.5})->type_index, w_->stone->type_index());
    // The second request for the same placeholder does nothing.
    EXPECT_FALSE(world().consolidate_dynamic_voxel(p));
    EXPECT_EQ(world().body_count(), 0u);
}

TEST_F(PlaceholderTest, ConsolidateOutsideAnyChunkEndsAndTheVoxelStaysDynamic) {
    w_->place(8, 13, 8, w_->stone);
    look({8, 8, -42}, {0, 0, -1});   // turned away: a test would merge it at once
    VoxelPlaceholder* p = dynamic_cast<VoxelPlaceholder*>(world().make_voxel_dynamic({8.5, 13.5, 8.5}));
    ASSERT_NE(p, nullptr);
    p->transform().set_position({8000, 13.5f, 8.5f});
    p->CancelDynamic();
    run_until(3);
    EXPECT_EQ(world().dynamic_voxel_count(), 1u);
    // Now asked at once, twice: the first merges, the second does nothing.
    EXPECT_TRUE(world().consolidate_dynamic_voxel(p));
    EXPECT_FALSE(world().consolidate_dynamic_voxel(p));
    EXPECT_EQ(world().voxel_at({8.5, 11.5, 8.5})->type_index, w_->stone->type_index());
}

TEST_F(PlaceholderTest, RecoverWithAVoxelIndexOutsideTheChunkWarnsOnce) {
    world().damage_voxel({3.5, 10.5, 3.5}, 4, {false, false, true, true});
    VoxelPlaceholder* p = placeholder_at({3.5, 10.5, 3.5});
    ASSERT_NE(p, nullptr);
    p->voxelIndex = 5000;
    run_until(2.2);   // Recover ran and left everything as it was
    p->Recover();
    EXPECT_EQ(log_->count("VoxelPlaceholder: Recover ignored: voxel index 5000 is outside its chunk (0 to 4095)"), 1u);
    EXPECT_EQ(p->resistancePointsLeft, 6);
    EXPECT_TRUE(p->damageIndicator->enabled());
}

TEST_F(PlaceholderTest, AChunkThatUnloadsEndsItsPlaceholdersTimers) {
    world().damage_voxel({3.5, 10.5, 3.5}, 4, {false, false, true, true});
    w_->place(8, 13, 8, w_->stone);
    ASSERT_NE(world().make_voxel_dynamic({8.5, 13.5, 8.5}, {{}, 1.0f, false}), nullptr);
    engine::Ref<VoxelPlaceholder> damaged = placeholder_at({3.5, 10.5, 3.5});
    ASSERT_TRUE(damaged);
    world().update({5000, 0, 5000});
    ASSERT_EQ(world().get_chunk_at({0, 0, 0}), nullptr);
    EXPECT_EQ(damaged->chunk, nullptr);
    run_until(4);   // the recovery and the consolidation timers would have run by now
    EXPECT_FALSE(damaged);
    EXPECT_EQ(world().placeholder_count(), 0u);
    EXPECT_EQ(world().body_count(), 0u);
}

TEST_F(PlaceholderTest, ABlastLoosensWhatItCutsOffAndTheVoxelsFallBackIntoTheGrid) {
    // A pillar on the floor at (4, 11..14, 4) with an arm at y = 14 out to x = 6.
    for (int y = 11; y < 15; ++y) w_->place(4, y, 4, w_->stone);
    w_->place(5, 14, 4, w_->stone);
    w_->place(6, 14, 4, w_->stone);
    // Destroys the pillar's foot only (damage 10 at the centre, 5 one voxel away).
    world::DamageOptions options{false, false, false, false};
    EXPECT_EQ(world().damage_area({4.5, 11.5, 4.5}, 2, 10, options), 1);
    EXPECT_EQ(world().dynamic_voxel_count(), 5u);
    EXPECT_EQ(world().voxel_at({4.5, 12.5, 4.5})->type_index, 0);
    run_until(6);
    EXPECT_EQ(world().dynamic_voxel_count(), 0u);
    EXPECT_EQ(world().body_count(), 0u);
    // All five are back in the grid, on the floor or on one another.
    int stones = 0;
    for (int x = 0; x < 16; ++x)
        for (int z = 0; z < 16; ++z)
            for (int y = 11; y < 17; ++y)
                if (world().voxel_at({x + 0.5, y + 0.5, z + 0.5})->type_index) ++stones;
    EXPECT_EQ(stones, 5);
}

}  // namespace
