#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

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

// The light of a block of loaded chunks as a full relight finds it, independent of the world's
// flood fill: sky voxels (above each column's highest voxel with any opacity) at 15, emitters
// at their emission, then every voxel relaxed from its six neighbours until nothing changes.
struct FullRelight {
    static constexpr int kSide = 32, kHeight = 64;   // 2 x 2 columns of 4 chunks
    std::vector<int> opaque, sun, torch;
    static int at(int x, int y, int z) { return (y * kSide + z) * kSide + x; }

    explicit FullRelight(TinyWorld& t) : opaque(kSide * kSide * kHeight), sun(opaque.size()), torch(opaque.size()) {
        for (int z = 0; z < kSide; ++z)
            for (int x = 0; x < kSide; ++x) {
                int floor = 0;
                for (int y = 0; y < kHeight; ++y) {
                    const world::Voxel* v = t.world->voxel_at({double(x), double(y), double(z)});
                    opaque[at(x, y, z)] = v->opaque;
                    if (v->opaque > 0) floor = y + 1;
                    const world::VoxelDefinition* d = v->type_index ? t.world->definition(v->type_index) : nullptr;
                    torch[at(x, y, z)] = d ? d->light_emission : 0;
                }
                for (int y = floor; y < kHeight; ++y) sun[at(x, y, z)] = 15;
            }
        static constexpr int kStep[6][3] = {{0, 1, 0}, {0, -1, 0}, {0, 0, -1}, {0, 0, 1}, {-1, 0, 0}, {1, 0, 0}};
        for (bool changed = true; changed;) {
            changed = false;
            for (int y = 0; y < kHeight; ++y)
                for (int z = 0; z < kSide; ++z)
                    for (int x = 0; x < kSide; ++x)
                        for (int dir = 0; dir < 6; ++dir) {
                            const int nx = x + kStep[dir][0], ny = y + kStep[dir][1], nz = z + kStep[dir][2];
                            if (nx < 0 || nx >= kSide || ny < 0 || ny >= kHeight || nz < 0 || nz >= kSide) continue;
                            const int m = at(nx, ny, nz), o = opaque[m];
                            if (o >= 15) continue;
                            const int s = sun[at(x, y, z)], l = torch[at(x, y, z)];
                            const int next_sun = dir == 1 && s == 15 && o == 0 ? 15 : s - 1 - o;
                            if (s > 1 && next_sun > sun[m]) sun[m] = next_sun, changed = true;
                            if (l > 1 && l - 1 - o > torch[m]) torch[m] = l - 1 - o, changed = true;
                        }
        }
    }

    // Every voxel of the block whose light the world holds differently.
    static std::vector<std::string> differences(TinyWorld& t) {
        const FullRelight full(t);
        std::vector<std::string> out;
        for (int y = 0; y < kHeight; ++y)
            for (int z = 0; z < kSide; ++z)
                for (int x = 0; x < kSide; ++x) {
                    const world::Voxel* v = t.world->voxel_at({double(x), double(y), double(z)});
                    if (v->light != full.sun[at(x, y, z)] || v->torch_light != full.torch[at(x, y, z)])
                        out.push_back(std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(z) + ": " +
                                      std::to_string(v->light) + "/" + std::to_string(v->torch_light) + " against " +
                                      std::to_string(full.sun[at(x, y, z)]) + "/" + std::to_string(full.torch[at(x, y, z)]));
                }
        return out;
    }
};

// A table of edits, each lit incrementally from the edit (removal, then refill), and each
// edited chunk relit again from scratch: after every step the whole block holds exactly the
// light a full relight gives, across chunk borders and under the sky's straight fall.
TEST(Light, EditsAndChunkRelightsMatchAFullRelight) {
    TinyWorld t;
    world::VoxelDefinition* leaves = t.add("Leaves", world::RenderType::Cutout, "leaves");
    leaves->opacity = 2;
    for (double cz : {0.0, 16.0})
        for (double cx : {0.0, 16.0}) t.world->get_chunk({cx, 0, cz}, true);
    t.world->settle();
    struct Edit {
        int x, y, z;
        world::VoxelDefinition* def;   // nullptr: clear
    };
    std::vector<Edit> edits;
    for (int z = 10; z < 22; ++z)   // a roof over the corner where the four columns meet
        for (int x = 10; x < 22; ++x) edits.push_back({x, 40, z, t.stone});
    const Edit more[] = {
        {15, 39, 15, nullptr},    // nothing there: no change
        {16, 30, 16, t.lamp},     // a lamp in the shade, on a chunk corner
        {15, 31, 16, leaves},   // leaves beside it take some light
        {16, 32, 16, t.stone},    // a stone in the lamp's way
        {16, 40, 16, nullptr},    // a hole in the roof: the sky falls through
        {16, 20, 16, t.glass},    // glass lets the fallen sky through unchanged
        {16, 19, 16, leaves},   // leaves under it dim it
        {16, 30, 16, nullptr},    // the lamp goes
        {5, 47, 5, t.lamp},       // a lamp on a chunk's top layer, in the sky
        {16, 40, 16, t.stone},    // the roof closed again
        {3, 0, 3, t.stone},       // the world's floor
        {31, 63, 31, t.stone},    // the world's top corner
        {5, 47, 5, nullptr},
    };
    edits.insert(edits.end(), std::begin(more), std::end(more));
    // A stone slab with leaves in its middle: they see the sky only straight above.
    for (int z = 5; z < 8; ++z)
        for (int x = 5; x < 8; ++x) edits.push_back({x, 9, z, x == 6 && z == 6 ? leaves : t.stone});
    for (const Edit& e : edits) {
        const world::Vector3d p{double(e.x), double(e.y), double(e.z)};
        if (e.def) t.place(p.x, p.y, p.z, e.def);
        else t.world->clear_voxel(p);
        ASSERT_EQ(FullRelight::differences(t), std::vector<std::string>{}) << "after the edit at " << e.x << "," << e.y << "," << e.z;
        t.world->redraw_chunk(t.world->get_chunk(p, false), {false, true, false, false});
        ASSERT_EQ(FullRelight::differences(t), std::vector<std::string>{}) << "after relighting the chunk at " << e.x << "," << e.y << "," << e.z;
    }
}

// Columns loaded after a lamp was placed beside them, high in the sky and low in the shade: the
// lamp's light enters them as they are lit, as if they had been there all along.
TEST(Light, TorchLightEntersColumnsLoadedLater) {
    TinyWorld t;
    for (double cx : {0.0, 16.0}) t.world->get_chunk({cx, 0, 0}, true);
    t.world->settle();
    for (int x = 10; x < 22; ++x) t.place(x, 20, 14, t.stone);   // a wall that shades the lamps' side
    t.place(15, 50, 15, t.lamp);   // at the corner where the four columns meet
    t.place(17, 10, 13, t.lamp);
    for (double cx : {0.0, 16.0}) t.world->get_chunk({cx, 0, 16}, true);
    t.world->settle();
    EXPECT_EQ(FullRelight::differences(t), std::vector<std::string>{});
    EXPECT_EQ(torch(t, 15, 50, 16), 13) << "one step into the column loaded later";
}

}  // namespace
