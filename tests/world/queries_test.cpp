#include <gtest/gtest.h>

#include <set>

#include "platform/world/settings.h"
#include "platform/world/types.h"
#include "platform/world/voxel_world.h"
#include "world_fixture.h"

using world::FaceDirection;
using world::Int3;
using world::Vector3d;
using world_test::TinyWorld;

namespace {

TEST(Raycast, FindsTheFirstSolidVoxelItsFaceAndTheCellBefore) {
    TinyWorld t;
    t.place(5, 4, 4, t.stone);
    t.place(9, 4, 4, t.stone);
    t.place(4, 4, 7, t.water);   // water does not stop a ray
    t.place(4, 4, 9, t.glass);   // cutout does
    t.place(4, 1, 4, t.stone);
    struct Case {
        const char* what;
        Vector3d origin, direction;
        double max;
        bool hit;
        Int3 voxel, before;
        FaceDirection face;
        double distance;
    };
    const Case cases[] = {
        {"along +x", {2.5, 4.5, 4.5}, {1, 0, 0}, 50, true, {5, 4, 4}, {4, 4, 4}, FaceDirection::Left, 2.5},
        {"along -x from beyond", {12.5, 4.5, 4.5}, {-2, 0, 0}, 50, true, {9, 4, 4}, {10, 4, 4}, FaceDirection::Right, 2.5},
        {"down onto a top face", {4.5, 6.5, 4.5}, {0, -1, 0}, 50, true, {4, 1, 4}, {4, 2, 4}, FaceDirection::Top, 4.5},
        {"through water onto glass", {4.5, 4.5, 5.5}, {0, 0, 1}, 50, true, {4, 4, 9}, {4, 4, 8}, FaceDirection::Back, 3.5},
        {"out of reach", {2.5, 4.5, 4.5}, {1, 0, 0}, 2, false, {}, {}, FaceDirection::Top, 0},
        {"no direction", {2.5, 4.5, 4.5}, {0, 0, 0}, 50, false, {}, {}, FaceDirection::Top, 0},
        {"starting inside", {5.5, 4.5, 4.5}, {1, 0, 0}, 50, true, {5, 4, 4}, {5, 4, 4}, FaceDirection::Bottom, 0},
    };
    for (const Case& c : cases) {
        auto hit = t.world->raycast(c.origin, c.direction, c.max);
        ASSERT_EQ(hit.has_value(), c.hit) << c.what;
        if (!hit) continue;
        EXPECT_EQ(hit->voxel, c.voxel) << c.what;
        EXPECT_EQ(hit->before, c.before) << c.what;
        EXPECT_EQ(hit->face, c.face) << c.what;
        EXPECT_NEAR(hit->distance, c.distance, 1e-9) << c.what;
        EXPECT_NE(hit->definition, nullptr);
    }
    // A diagonal ray crosses cells edge by edge and lands on the far stone's near face.
    auto diagonal = t.world->raycast({6.2, 4.5, 3.5}, {1, 0, 0.3}, 50);
    ASSERT_TRUE(diagonal);
    EXPECT_EQ(diagonal->voxel, (Int3{9, 4, 4}));
    EXPECT_EQ(diagonal->face, FaceDirection::Left);
    EXPECT_NEAR(diagonal->point.x, 9.0, 1e-9);
}

// A player-sized box falls onto a floor, slides along a wall and stops at it.
TEST(BoxQueries, BoxesOverlapAndSweepAgainstSolidVoxels) {
    TinyWorld t;
    for (int x = 0; x < 8; ++x)
        for (int z = 0; z < 8; ++z) t.place(x, 4, z, t.stone);
    t.place(6, 5, 3, t.stone);   // a wall block on the floor
    t.place(3, 5, 5, t.water);
    EXPECT_TRUE(t.world->box_blocked({2.2, 4.5, 2.2}, {2.8, 6.0, 2.8}));
    EXPECT_FALSE(t.world->box_blocked({2.2, 5.0, 2.2}, {2.8, 6.8, 2.8})) << "standing on the floor touches it only";
    EXPECT_FALSE(t.world->box_blocked({3.1, 5.0, 5.1}, {3.9, 6.0, 5.9})) << "water is not solid";

    // Falling: stops on the floor's top at y = 5.
    auto fall = t.world->move_box({2.2, 8.0, 2.2}, {2.8, 9.8, 2.8}, {0, -10, 0});
    EXPECT_TRUE(fall.blocked_y);
    EXPECT_DOUBLE_EQ(fall.moved.y, -3.0);
    auto rest = t.world->move_box({2.2, 5.0, 2.2}, {2.8, 6.8, 2.8}, {0, -0.5, 0});
    EXPECT_TRUE(rest.blocked_y);
    EXPECT_DOUBLE_EQ(rest.moved.y, 0.0) << "resting on the floor, it does not sink";

    // Walking into the wall block diagonally: x is stopped at its face, z slides on.
    auto walk = t.world->move_box({4.2, 5.0, 2.7}, {4.8, 6.8, 3.3}, {2, 0, 0.5});
    EXPECT_TRUE(walk.blocked_x);
    EXPECT_DOUBLE_EQ(walk.moved.x, 6.0 - 4.8);
    EXPECT_FALSE(walk.blocked_z);
    EXPECT_DOUBLE_EQ(walk.moved.z, 0.5);

    // Unloaded ground holds, below the world too.
    auto unloaded = t.world->move_box({500.2, 30, 500.2}, {500.8, 31.8, 500.8}, {0, -5, 0});
    EXPECT_TRUE(unloaded.blocked_y);
    EXPECT_DOUBLE_EQ(unloaded.moved.y, 0.0);
}

TEST(NavMesh, ReadyUntilTheChunkChanges) {
    TinyWorld t;
    t.place(3, 3, 3, t.stone);
    const Int3 c{0, 0, 0};
    EXPECT_FALSE(t.world->nav_mesh_ready(c));
    t.world->set_nav_mesh_ready(c, true);
    EXPECT_TRUE(t.world->nav_mesh_ready(c));
    t.place(4, 3, 3, t.stone);
    EXPECT_FALSE(t.world->nav_mesh_ready(c)) << "an edit makes the built mesh stale";
    EXPECT_FALSE(t.world->nav_mesh_ready({40, 0, 40})) << "no chunk";
}

// A keep-loaded region far from the anchor is generated, lit and meshed like the anchor's
// surroundings, and goes once removed.
TEST(KeepLoaded, RegionsStayLoadedBesideTheAnchor) {
    TinyWorld t(2, world::TerrainKind::Hills);
    t.world->set_view_distance(1);
    const Vector3d far{1000, 20, 1000};
    const int id = t.world->add_keep_loaded_region(far, 1);
    t.world->update({8, 20, 8});
    t.world->settle();
    const Int3 fc = world::VoxelWorld::chunk_coord(far);
    ASSERT_NE(t.world->get_chunk_at(fc), nullptr);
    bool meshed = false;
    for (const auto& m : t.world->take_meshes()) meshed = meshed || (m.chunk.x == fc.x && m.chunk.z == fc.z);
    EXPECT_TRUE(meshed);
    t.world->remove_keep_loaded_region(id);
    t.world->update({8, 20, 8});
    EXPECT_EQ(t.world->get_chunk_at(fc), nullptr);
}

// A water voxel below full level draws a lower surface; water on top keeps it full.
TEST(Water, LevelLowersTheSurface) {
    TinyWorld t;
    t.place(4, 4, 4, t.water);
    t.place(6, 4, 4, t.water);
    t.place(6, 5, 4, t.water);
    ASSERT_TRUE(t.world->set_water_level({4, 4, 4}, 7));
    ASSERT_TRUE(t.world->set_water_level({6, 4, 4}, 7));
    EXPECT_FALSE(t.world->set_water_level({9, 4, 4}, 7)) << "no voxel there";
    t.world->settle();
    uint16_t top_low = 0;
    std::set<uint16_t> stack_heights;
    for (const auto& m : t.world->take_meshes())
        for (const auto& v : m.mesh.vertices()) {
            if (v.x >= 4 * 256 && v.x <= 5 * 256) top_low = std::max(top_low, v.y);
            if (v.x >= 6 * 256 && v.x <= 7 * 256) stack_heights.insert(v.y);
        }
    EXPECT_EQ(top_low, 4 * 256 + 128) << "level 7 of 15: half a block";
    EXPECT_EQ(stack_heights, (std::set<uint16_t>{4 * 256, 5 * 256, 6 * 256})) << "water above: the lower voxel stays full";
}

}  // namespace
