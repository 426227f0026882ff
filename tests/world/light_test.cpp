#include <gtest/gtest.h>

#include "world_fixture.h"

using world_test::TinyWorld;

namespace {

int sun(TinyWorld& t, double x, double y, double z) { return t.world->voxel_at({x, y, z})->light; }
int torch(TinyWorld& t, double x, double y, double z) { return t.world->voxel_at({x, y, z})->torch_light; }

// A 5 x 5 roof at y = 20 over an empty, sunlit world: the shadow under it fills with light from
// the sides, one level less per step in from the edge.
TEST(Light, RoofShadowsAndSkyLightFlowsInFromTheSides) {
    TinyWorld t;
    for (int z = 0; z < 5; ++z)
        for (int x = 0; x < 5; ++x) t.place(10 + x, 20, 10 + z, t.stone);
    t.world->settle();
    struct Case {
        double x, y, z;
        int light;
    };
    const Case cases[] = {
        {12, 21, 12, 15},   // on the roof
        {12, 20, 12, 0},    // inside the stone
        {10, 19, 12, 14},   // under the roof's edge: one step from open sky
        {11, 19, 12, 13},
        {12, 19, 12, 12},   // under the centre: three steps in
        {12, 10, 12, 12},   // the same far below: no light is lost straight down in the shade
        {3, 19, 3, 15},     // away from the roof
    };
    for (const Case& c : cases) EXPECT_EQ(sun(t, c.x, c.y, c.z), c.light) << c.x << ", " << c.y << ", " << c.z;

    t.world->clear_voxel({12, 20, 12});
    t.world->settle();
    EXPECT_EQ(sun(t, 12, 19, 12), 15) << "the sky falls through the hole";
    EXPECT_EQ(sun(t, 12, 5, 12), 15);
    EXPECT_EQ(sun(t, 11, 19, 12), 14);
}

TEST(Light, TorchLightSpreadsAndGoesWithItsSource) {
    TinyWorld t;
    t.place(8, 8, 8, t.lamp);
    EXPECT_EQ(torch(t, 8, 8, 8), 14);
    EXPECT_EQ(torch(t, 9, 8, 8), 13);
    EXPECT_EQ(torch(t, 8, 11, 8), 11);
    EXPECT_EQ(torch(t, 12, 10, 8), 8) << "6 steps away";
    t.place(9, 8, 8, t.stone);
    EXPECT_EQ(torch(t, 10, 8, 8), 10) << "around the stone: four steps";
    t.world->clear_voxel({8, 8, 8});
    for (double x : {8.0, 10.0, 12.0}) EXPECT_EQ(torch(t, x, 8, 8), 0);
}

TEST(Light, CrossesChunkBorders) {
    TinyWorld t;
    t.world->get_chunk({16, 8, 8}, true);
    t.place(15, 8, 8, t.lamp);
    EXPECT_EQ(torch(t, 16, 8, 8), 13);
    EXPECT_EQ(torch(t, 15, 16, 8), 6);
    EXPECT_EQ(t.world->voxel_at({-1, 8, 8}), nullptr) << "no light, and no chunk, where nothing is loaded";
}

}  // namespace
