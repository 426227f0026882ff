#include <gtest/gtest.h>

#include <atomic>

#include <map>
#include <set>
#include <tuple>

#include "platform/world/chunk.h"
#include "platform/world/chunk_face.h"
#include "platform/world/definition.h"
#include "platform/world/types.h"
#include "platform/world/voxel_world.h"
#include "world/mesh.h"
#include "world_fixture.h"

using world::ChunkVertex;
using world::RenderType;
using world_test::TinyWorld;

namespace {

struct Voxels {
    int x, y, z;
};

// Faces of hand-built shapes in an empty, sunlit world: every face touching another opaque
// voxel is culled, across chunk borders too.
TEST(Mesher, CountsFacesOfSmallShapes) {
    struct Case {
        const char* name;
        std::vector<Voxels> voxels;
        size_t quads;
    };
    std::vector<Voxels> cube;
    for (int y = 0; y < 3; ++y)
        for (int z = 0; z < 3; ++z)
            for (int x = 0; x < 3; ++x) cube.push_back({20 + x, 20 + y, 20 + z});
    const Case cases[] = {
        {"a lone voxel shows its 6 faces", {{4, 4, 4}}, 6},
        {"two touching voxels hide the two faces between them", {{4, 4, 4}, {5, 4, 4}}, 10},
        {"two voxels touching across a chunk border", {{15, 4, 4}, {16, 4, 4}}, 10},
        {"voxels touching across a vertical chunk border", {{4, 15, 4}, {4, 16, 4}}, 10},
        {"a 3x3x3 cube shows its 54 outer faces, its hidden centre none", cube, 54},
        {"the world's floor is not drawn", {{4, 0, 4}}, 5},
    };
    for (const Case& c : cases) {
        TinyWorld t;
        for (auto v : c.voxels) t.place(v.x, v.y, v.z, t.stone);
        EXPECT_EQ(t.mesh_counts().quads, c.quads) << c.name;
    }
}

// An edit re-meshes the chunks whose border shows the edited voxel, not only its own.
TEST(Mesher, EditsAtABorderRemeshTheNeighbour) {
    TinyWorld t;
    t.world->get_chunk({0, 4, 4}, true);
    t.place(16, 4, 4, t.stone);
    EXPECT_EQ(t.mesh_counts().quads, 6u);
    t.world->place_voxel({15, 4, 4}, t.stone);   // in the chunk to the left, refreshed at once
    t.world->settle();
    std::map<std::tuple<int, int, int>, size_t> latest;
    for (auto& m : t.world->take_meshes()) latest[{m.chunk.x, m.chunk.y, m.chunk.z}] = m.mesh.quad_count();
    EXPECT_EQ(latest.size(), 2u) << "both chunks hand out a new mesh";
    EXPECT_EQ((latest[{0, 0, 0}]), 5u);
    EXPECT_EQ((latest[{1, 0, 0}]), 5u) << "its face towards the new voxel is gone";
}

TEST(Mesher, TranslucentVoxelsHideOnlyTheirOwnType) {
    struct Case {
        const char* name;
        world::VoxelDefinition* TinyWorld::*a;
        world::VoxelDefinition* TinyWorld::*b;
        size_t opaque, cutout, transparent;
    };
    const Case cases[] = {
        {"water beside water merges", &TinyWorld::water, &TinyWorld::water, 0, 0, 10},
        {"glass beside water shows both faces", &TinyWorld::glass, &TinyWorld::water, 0, 6, 6},
        {"stone beside water hides the water face only", &TinyWorld::stone, &TinyWorld::water, 6, 0, 5},
    };
    for (const Case& c : cases) {
        TinyWorld t;
        t.place(4, 4, 4, t.*c.a);
        t.place(5, 4, 4, t.*c.b);
        auto n = t.mesh_counts();
        EXPECT_EQ(n.opaque, c.opaque) << c.name;
        EXPECT_EQ(n.cutout, c.cutout) << c.name;
        EXPECT_EQ(n.transparent, c.transparent) << c.name;
    }
}

ChunkVertex corner(const ChunkVertex* q, int k) { return q[k]; }

// Every quad is counter-clockwise seen from outside: (v1 - v0) x (v2 - v0) points along its
// face's normal.
TEST(Mesher, QuadsFaceOutwards) {
    TinyWorld t;
    t.place(4, 4, 4, t.stone);
    t.world->settle();
    auto meshes = t.world->take_meshes();
    ASSERT_EQ(meshes.size(), 1u);
    const auto v = meshes[0].mesh.vertices();
    const int normals[6][3] = {{0, 1, 0}, {0, -1, 0}, {0, 0, -1}, {0, 0, 1}, {-1, 0, 0}, {1, 0, 0}};
    for (size_t q = 0; q < v.size(); q += 4) {
        const ChunkVertex a = corner(&v[q], 0), b = corner(&v[q], 1), c = corner(&v[q], 2);
        const long ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z, wx = c.x - a.x, wy = c.y - a.y, wz = c.z - a.z;
        const long n[3] = {uy * wz - uz * wy, uz * wx - ux * wz, ux * wy - uy * wx};
        const int face = static_cast<int>(a.face);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(n[i] > 0 ? 1 : n[i] < 0 ? -1 : 0, normals[face][i]) << "face " << face;
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(v[q + k].ao, 3) << "a lone voxel has no occlusion";
            // Below the voxel lies its shadow.
            if (face != static_cast<int>(world::FaceDirection::Bottom)) {
                EXPECT_EQ(v[q + k].light >> 4, 15) << "open air under the sky";
            }
        }
    }
}

// A voxel on a floor, beside a wall: the floor's top face darkens at the wall's foot.
TEST(Mesher, AmbientOcclusionDarkensCornersBesideWalls) {
    TinyWorld t;
    t.place(4, 4, 4, t.stone);
    t.place(5, 5, 4, t.stone);
    t.world->settle();
    auto meshes = t.world->take_meshes();
    ASSERT_EQ(meshes.size(), 1u);
    int darkened = 0, open = 0;
    const auto vertices = meshes[0].mesh.vertices();
    for (size_t q = 0; q < vertices.size(); q += 4) {
        const ChunkVertex* v = &vertices[q];
        if (v[0].face != world::FaceDirection::Top || v[0].y != 5 * 256) continue;
        for (int k = 0; k < 4; ++k) {
            if (v[k].x == 5 * 256) {
                EXPECT_EQ(v[k].ao, 2) << "one side neighbour is solid";
                ++darkened;
            } else {
                EXPECT_EQ(v[k].ao, 3);
                ++open;
            }
        }
    }
    EXPECT_EQ(darkened, 2);
    EXPECT_EQ(open, 2);
}

TEST(Mesher, RenderHookRedressesOrHidesAVoxel) {
    TinyWorld t;
    int calls = 0;
    world::VoxelDefinition* answer = nullptr;
    t.stone->render_hook = [&](const world::VoxelWorld&, world::Vector3d, world::VoxelDefinition*, int, int, int, int, int, int, int, int, int,
                               int, int, int, int, int, int, int, int, int, int, int, int, int, int, int, int, int) {
        ++calls;
        return answer;
    };
    t.place(4, 4, 4, t.stone);
    EXPECT_EQ(t.mesh_counts().quads, 0u) << "an answer of none draws nothing";
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(t.world->definition_at({4, 4, 4}), t.stone) << "the stored voxel keeps its definition";

    answer = t.glass;
    t.world->redraw_chunk(t.world->get_chunk({4, 4, 4}, false), {false, false, true, true});
    auto n = t.mesh_counts();
    EXPECT_EQ(n.cutout, 6u) << "drawn with the answered definition's appearance";
    EXPECT_EQ(n.opaque, 0u);
}

TEST(Mesher, RenderHookSeesItsNeighboursInArgumentOrder) {
    TinyWorld t;
    std::array<int, 26> seen{};
    t.glass->render_hook = [&](const world::VoxelWorld&, world::Vector3d, world::VoxelDefinition* vd, int a0, int a1, int a2, int a3, int a4,
                               int a5, int a6, int a7, int a8, int a9, int a10, int a11, int a12, int a13, int a14,
                               int a15, int a16, int a17, int a18, int a19, int a20, int a21, int a22, int a23, int a24,
                               int a25) {
        seen = {a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15, a16, a17, a18, a19, a20, a21, a22, a23, a24, a25};
        return vd;
    };
    t.place(4, 4, 4, t.glass);
    t.place(4, 5, 4, t.stone);   // top centre
    t.place(5, 4, 5, t.water);   // forward right, same height
    t.place(3, 3, 3, t.lamp);    // bottom back left
    t.world->settle();
    std::array<int, 26> expected{};
    expected[0] = t.stone->type_index();
    expected[9] = t.water->type_index();
    expected[18] = t.lamp->type_index();
    EXPECT_EQ(seen, expected);
}

TEST(Mesher, TextureHookChoosesTheLayerOfEachHookedFace) {
    TinyWorld t;
    t.stone->texture_hooks[static_cast<size_t>(world::FaceDirection::Left)] = [](const world::VoxelWorld&, int, world::Vector3d p, int iteration) {
        return 100 + static_cast<int>(p.x) + iteration;
    };
    t.place(7, 4, 4, t.stone);
    t.world->settle();
    auto meshes = t.world->take_meshes();
    ASSERT_EQ(meshes.size(), 1u);
    // A lone voxel: six faces, one of them the hooked left face.
    ASSERT_EQ(meshes[0].mesh.faces.size(), 6u);
    int hooked = 0;
    for (const auto& v : meshes[0].mesh.vertices()) {
        if (v.face == world::FaceDirection::Left) {
            EXPECT_EQ(v.layer, 107);
            ++hooked;
        } else {
            EXPECT_EQ(v.layer, t.stone->texture_index[0]);
        }
    }
    EXPECT_GT(hooked, 0) << "no left face was drawn";
}

TEST(Mesher, TintColoursTintableVoxels) {
    TinyWorld t;
    t.world->place_voxel({4, 4, 4}, t.stone, engine::Color{1, 0, 0, 1}, {});
    t.world->settle();
    auto meshes = t.world->take_meshes();
    ASSERT_EQ(meshes.size(), 1u);
    ASSERT_EQ(meshes[0].mesh.faces.size(), 6u) << "the tinted voxel's six faces";
    for (const auto& v : meshes[0].mesh.vertices()) EXPECT_EQ(v.tint, (world::Color32{255, 0, 0, 255}));
}

// One 16-byte record per face; the corners the shader rebuilds from it are those of the face
// table, and a lowered water surface moves only the top corners.
TEST(Mesher, OnePackedRecordPerFace) {
    static_assert(sizeof(world::ChunkFace) == 16);
    TinyWorld t;
    t.place(4, 4, 4, t.stone);
    t.world->settle();
    auto meshes = t.world->take_meshes();
    ASSERT_EQ(meshes.size(), 1u);
    const world::ChunkMesh& m = meshes[0].mesh;
    EXPECT_EQ(m.faces.size(), 6u);
    for (const world::ChunkFace& f : m.faces) {
        EXPECT_EQ(f.x(), 4);
        EXPECT_EQ(f.y(), 4);
        EXPECT_EQ(f.z(), 4);
        EXPECT_EQ(f.position >> 12, 15) << "a full block";
    }
    std::set<std::tuple<int, int, int>> corners;
    for (const ChunkVertex& v : m.vertices()) corners.insert({v.x / 256, v.y / 256, v.z / 256});
    EXPECT_EQ(corners.size(), 8u) << "the cube's eight corners";
}

}  // namespace

namespace {

// A definition whose render hook answers a fixed definition (nullptr: hidden) for every voxel.
struct Hidden {
    TinyWorld t;
    world::VoxelDefinition* hooked;
    world::VoxelDefinition* answer = nullptr;
    std::atomic<int> calls{0};
    Hidden() {
        hooked = t.add("Hooked", world::RenderType::Opaque, "stone");
        t.world->register_definition(hooked);
        hooked->render_hook = [this](const world::VoxelWorld&, world::Vector3d, world::VoxelDefinition*, int, int, int,
                                     int, int, int, int, int, int, int, int, int, int, int, int, int, int, int, int, int,
                                     int, int, int, int, int, int) {
            ++calls;
            return answer;
        };
    }
};

// Faces are culled between the voxels as the hooks draw them: a hidden or see-through voxel
// opens its neighbours' faces. The floors float at y = 4, so their bottom faces show.
TEST(Mesher, RenderHooksResolveBeforeCulling) {
    enum class Shape { Row, InFloor, OnFloor };
    struct Case {
        const char* what;
        Shape shape;   // stone | hooked | stone, or a 5 x 5 floor with the hooked voxel in its
                       // middle, or standing on its middle
        bool glass;    // the hook answers glass, else none
        size_t opaque, cutout;
    };
    const Case cases[] = {
        {"stone | hidden | stone: two lone stones", Shape::Row, false, 12, 0},
        {"stone | glass | stone", Shape::Row, true, 12, 6 - 2},
        {"hidden voxel in a 5 x 5 floor: 24 stones with the hole's four walls", Shape::InFloor, false, 24 * 2 + 20 + 4, 0},
        {"glass in a 5 x 5 floor: the walls beside it show", Shape::InFloor, true, 24 * 2 + 20 + 4, 2},
        // 25 tops, 25 bottoms and the 20 faces of the rim: 70, the top under the hidden voxel
        // included (culling from the stored voxel lost it: 69).
        {"hidden voxel on a 5 x 5 floor: the whole floor", Shape::OnFloor, false, 25 * 2 + 20, 0},
        {"glass on a 5 x 5 floor: the floor's top under it shows", Shape::OnFloor, true, 25 * 2 + 20, 6 - 1},
    };
    for (const Case& c : cases) {
        Hidden h;
        if (c.glass) h.answer = h.t.glass;
        if (c.shape == Shape::Row) {
            h.t.place(3, 4, 4, h.t.stone);
            h.t.place(4, 4, 4, h.hooked);
            h.t.place(5, 4, 4, h.t.stone);
        } else {
            for (int x = 0; x < 5; ++x)
                for (int z = 0; z < 5; ++z)
                    h.t.place(x + 2, 4, z + 2, c.shape == Shape::InFloor && x == 2 && z == 2 ? h.hooked : h.t.stone);
            if (c.shape == Shape::OnFloor) h.t.place(4, 5, 4, h.hooked);
        }
        auto n = h.t.mesh_counts();
        EXPECT_EQ(n.opaque, c.opaque) << c.what;
        EXPECT_EQ(n.cutout, c.cutout) << c.what;
    }
}

// The hook is asked for every voxel of a hooked definition at each mesh build, even in a
// chunk that is full and sealed, and what it opens is drawn.
TEST(Mesher, RenderHooksRunInBuriedChunks) {
    Hidden h;
    for (int y = 0; y < 48; ++y)
        for (int z = 0; z < 48; ++z)
            for (int x = 0; x < 48; ++x) h.t.place(x, y, z, x == 24 && y == 24 && z == 24 ? h.hooked : h.t.stone);
    h.answer = h.hooked;
    h.t.world->settle();
    h.t.world->take_meshes();
    EXPECT_GE(h.calls.load(), 1);
    h.answer = nullptr;
    h.calls = 0;
    world::Chunk* middle = h.t.world->get_chunk({24, 24, 24}, false);
    h.t.world->redraw_chunk(middle, {false, false, true, true});
    auto n = h.t.mesh_counts();
    EXPECT_EQ(h.calls.load(), 1) << "one hooked voxel, in a chunk with no face of its own";
    EXPECT_EQ(n.opaque, 6u) << "the hidden voxel's six neighbours show their faces into the hole";
}

}  // namespace
