#include "render/chunk_placement.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

#include "platform/world/types.h"
#include "platform/world/voxel_world.h"
#include "world/mesh.h"
#include "world/world_fixture.h"

namespace {

using engine::Vector3;
using world::Vector3d;

// A camera at the engine origin looking along +z.
render::Frustum ahead() {
    return render::Frustum(render::perspective(90, 1, 0.1f, 500) * render::view_matrix({0, 0, 0}, {0, 0, 1}, {0, 1, 0}));
}

// Three chunks with one stone each, one of them 2^30 voxels out, meshed once. Moving the pivot
// afterwards moves every one of them by the same step in the same frame, and the stone's faces
// land on its engine position, exactly, however far out it is.
TEST(ChunkPlacement, MovingThePivotMovesEveryDrawnChunkAtOnce) {
    world_test::TinyWorld t;
    const double far = 1073741824.0;
    const Vector3d stones[] = {{3, 5, 20}, {40, 5, 20}, {far + 3, 5, 20}};
    for (const Vector3d& p : stones) {
        t.world->get_chunk(p, true);
        t.place(p.x, p.y, p.z, t.stone);
    }
    t.world->settle();
    std::map<std::tuple<int, int, int>, world::ReadyMesh> meshes;
    for (auto& m : t.world->take_meshes())
        if (!m.mesh.empty()) meshes[{m.chunk.x, m.chunk.y, m.chunk.z}] = std::move(m);
    ASSERT_EQ(meshes.size(), 3u);
    const render::Frustum frustum = ahead();

    struct Pivot {
        const char* what;
        Vector3d pivot;
    };
    const Pivot pivots[] = {
        {"no pivot", {0, 0, 0}},
        {"a step along x and z; y is never shifted", {-24, 7, 48}},
        {"the far stone brought next to the camera", {-far, 0, 0}},
    };
    for (const Pivot& p : pivots) {
        t.world->set_world_pivot(p.pivot);
        EXPECT_TRUE(t.world->take_meshes().empty()) << p.what << ": nothing is meshed again";
        for (const auto& [key, m] : meshes) {
            const Vector3 origin = render::place_chunk(*t.world, m.position, frustum).origin;
            const Vector3 expected{static_cast<float>(m.position.x + p.pivot.x), static_cast<float>(m.position.y),
                                   static_cast<float>(m.position.z + p.pivot.z)};
            EXPECT_EQ(origin.x, expected.x) << p.what;
            EXPECT_EQ(origin.y, expected.y) << p.what;
            EXPECT_EQ(origin.z, expected.z) << p.what;
            // The stone's lowest corner, as the vertex shader places it: origin + its corner.
            float low_x = 1e30f, low_y = 1e30f, low_z = 1e30f;
            for (const world::ChunkVertex& v : m.mesh.vertices()) {
                low_x = std::min(low_x, origin.x + v.x / 256.0f);
                low_y = std::min(low_y, origin.y + v.y / 256.0f);
                low_z = std::min(low_z, origin.z + v.z / 256.0f);
            }
            const Vector3 stone = t.world->to_engine_position(
                *std::find_if(std::begin(stones), std::end(stones), [&](const Vector3d& s) {
                    return world::VoxelWorld::chunk_coord(s) == m.chunk;
                }));
            if (std::abs(stone.x) < 1e6f) {   // a float out there has no room for the voxel
                EXPECT_EQ(low_x, stone.x) << p.what;
                EXPECT_EQ(low_y, stone.y) << p.what;
                EXPECT_EQ(low_z, stone.z) << p.what;
            }
        }
    }
    // Under the last pivot the far chunk sits at the origin, in view; the near ones are 2^30 off.
    for (const auto& [key, m] : meshes) {
        const render::PlacedChunk placed = render::place_chunk(*t.world, m.position, frustum);
        EXPECT_EQ(placed.in_view, m.position.x >= far) << "chunk at x " << m.position.x;
    }
}

}  // namespace
