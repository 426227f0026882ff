// What the world renderer decides without GL: the dark inside solid voxels, and which point
// lights each chunk is given.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "render/world_renderer.h"
#include "world/world_fixture.h"

namespace {

using engine::Vector4;

TEST(WorldView, OnlyAnOpaqueVoxelAroundTheEyeIsInside) {
    world_test::TinyWorld w(1);
    w.place(4, 20, 4, w.stone);
    w.place(5, 20, 4, w.water);
    w.place(6, 20, 4, w.glass);
    struct Case {
        const char* what;
        engine::Vector3 eye;
        bool inside;
    } cases[] = {
        {"in stone", {4.5f, 20.5f, 4.5f}, true},
        {"on the stone's face", {4.5f, 21.0f, 4.5f}, false},
        {"in water", {5.5f, 20.5f, 4.5f}, false},
        {"in glass", {6.5f, 20.5f, 4.5f}, false},
        {"in the air", {4.5f, 30.5f, 4.5f}, false},
        {"in no loaded chunk", {4000.5f, 20.5f, 4.5f}, false},
    };
    EXPECT_FALSE(render::camera_inside_solid(*w.world));   // no camera
    for (const Case& c : cases) {
        world::CameraView view;
        view.position = c.eye;
        w.world->set_camera(view);
        EXPECT_EQ(render::camera_inside_solid(*w.world), c.inside) << c.what;
    }
}

TEST(WorldView, AChunkGetsTheLightsThatReachItsBox) {
    constexpr float kFar = std::numeric_limits<float>::max();
    const float nan = std::nanf("");
    // The chunk spans [16, 32) x [0, 16) x [0, 16).
    const std::vector<Vector4> positions = {
        {20, 8, 8, 1},        // inside
        {10, 8, 8, 6.5f},     // 6 left of it, reach 6.5
        {10, 8, 8, 5.5f},     // 6 left of it, reach 5.5: short
        {35, 19, 20, 6},      // off a corner by (3, 3, 4): 5.83 away
        {35, 19, 20, 5.8f},   // just short
        {nan, 8, 8, 10},      // not a number
        {20, 8, 8, nan},
        {kFar, kFar, kFar, 1},   // a filler
        {20, 8, 8, 4},        // past the published count
    };
    std::vector<Vector4> colours;
    for (std::size_t i = 0; i < positions.size(); ++i) colours.push_back({float(i), 0, 0, 1});

    std::vector<Vector4> out_positions, out_colours{{9, 9, 9, 9}};
    render::lights_reaching_chunk({16, 0, 0}, positions, colours, 8, out_positions, out_colours);
    ASSERT_EQ(out_positions.size(), 3u);
    ASSERT_EQ(out_colours.size(), 3u);
    EXPECT_EQ(out_colours[0].x, 0);
    EXPECT_EQ(out_colours[1].x, 1);
    EXPECT_EQ(out_colours[2].x, 3);
    EXPECT_EQ(out_positions[2], positions[3]);

    // A count beyond the arrays is cut to them.
    render::lights_reaching_chunk({16, 0, 0}, positions, colours, 100, out_positions, out_colours);
    EXPECT_EQ(out_positions.size(), 4u);
}

// Every face of a meshed chunk (full blocks and a low water surface) whose front an eye sees
// is in a direction the renderer draws for that eye: eyes all around the chunk, on its faces'
// planes, and inside it.
TEST(WorldView, EveryFaceAnEyeSeesTheFrontOfIsDrawn) {
    world_test::TinyWorld w(1);
    for (int x = 0; x < 16; x += 3)
        for (int z = 0; z < 16; z += 5) w.place(x, (x + z) % 16, z, w.stone);
    w.place(7, 3, 7, w.water);
    w.world->settle();
    std::vector<world::ChunkVertex> corners;
    for (const world::ReadyMesh& m : w.world->take_meshes())
        if (m.chunk == world::Int3{0, 0, 0}) corners = m.mesh.vertices();
    ASSERT_GT(corners.size(), 100u);
    static constexpr float kNormal[6][3] = {{0, 1, 0}, {0, -1, 0}, {0, 0, -1}, {0, 0, 1}, {-1, 0, 0}, {1, 0, 0}};
    const float steps[] = {-7, -0.01f, 0, 0.01f, 0.0625f, 0.5f, 3, 8, 15.9f, 16, 16.01f, 23};
    int seen = 0;
    for (float ex : steps)
        for (float ey : steps)
            for (float ez : steps) {
                const engine::Vector3 eye{ex, ey, ez};
                const std::uint8_t facing = render::facing_directions({0, 0, 0}, eye);
                for (std::size_t q = 0; q < corners.size(); q += 4) {
                    const world::ChunkVertex& c = corners[q];
                    const float* n = kNormal[int(c.face)];
                    const float d = n[0] * (ex - c.x / 256.0f) + n[1] * (ey - c.y / 256.0f) + n[2] * (ez - c.z / 256.0f);
                    if (d <= 0) continue;   // on the plane or behind: nothing of its front shows
                    ++seen;
                    ASSERT_TRUE(facing >> int(c.face) & 1)
                        << "direction " << int(c.face) << " seen from " << ex << ", " << ey << ", " << ez;
                }
            }
    EXPECT_GT(seen, 1000);
    // Far off on one side only that side's faces turn to the eye.
    EXPECT_EQ(render::facing_directions({0, 0, 0}, {8, 100, 8}),
              1u << int(world::FaceDirection::Top) | 1u << int(world::FaceDirection::Back) | 1u << int(world::FaceDirection::Forward) |
                  1u << int(world::FaceDirection::Left) | 1u << int(world::FaceDirection::Right));
    EXPECT_EQ(render::facing_directions({0, 0, 0}, {-50, -50, -50}),
              1u << int(world::FaceDirection::Bottom) | 1u << int(world::FaceDirection::Back) | 1u << int(world::FaceDirection::Left));
}

}  // namespace
