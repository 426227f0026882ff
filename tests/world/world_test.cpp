/*
 * Checks the voxel world's calls on a small world without terrain, so the voxels found are those a
 * test placed. Placing, clearing and damaging show in the voxel data and reach listeners at once,
 * while a mesh appears only after settle and is then fetched with take_meshes. Positions are
 * doubles rounded down to a voxel, and chunks are 16 voxels wide, which most expected numbers here
 * follow from. Type index 0 stands for no voxel or an unregistered definition throughout.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "world_fixture.h"

using world::Vector3d;
using world::VoxelDefinition;
using world::VoxelNeighbour;
using world_test::TinyWorld;

namespace {

TEST(Registration, AssignsAnIndexOnceAndSkipsNone) {
    TinyWorld t;
    EXPECT_EQ(t.world->definition_count(), 4u) << "the library's definitions, in order";
    EXPECT_EQ(t.stone->type_index(), 1);
    EXPECT_EQ(t.lamp->type_index(), 4);

    // These two stay owned by the test; registering gives them an index without handing them over.
    VoxelDefinition extra, other;
    extra.name = "Extra";
    EXPECT_EQ(t.world->register_definition(&extra), 5);
    EXPECT_EQ(t.world->register_definition(&extra), 5) << "registering again changes nothing";
    EXPECT_EQ(t.world->register_definition(nullptr), 0);
    VoxelDefinition* batch[] = {&extra, nullptr, &other};
    t.world->register_definitions(batch);
    // The batch holds one known definition, one null and one new one. Neither of the first two
    // uses up an index, so the new one follows directly after 5.
    EXPECT_EQ(other.type_index(), 6);
    EXPECT_EQ(t.world->definition(6), &other);
    EXPECT_EQ(t.world->definition(7), nullptr);

    // The world goes before the library it was built from.
    t.world.reset();
    EXPECT_EQ(t.stone->type_index(), 1) << "indices belong to the library, not to one world";
    // Ends the library early to watch what happens to the index of a definition it does not own.
    // From here the fixture's own definition pointers dangle, so only extra is read.
    t.library.~VoxelLibrary();
    // Builds a new library in the same storage, because the fixture's destructor will destroy that
    // member again.
    new (&t.library) world::VoxelLibrary();
    EXPECT_EQ(extra.type_index(), 0) << "a definition built elsewhere loses its index with the library";
}

// Slot neighbour_slot(dx, dy, dz) holds the voxel dx to the rotated right and dz to the
// rotated forward: rotation 0 faces +z, 1 +x, 2 -z, 3 -x.
TEST(Neighbourhood, SlotsFollowTheRotation) {
    TinyWorld t;
    struct Case {
        int rotation;
        int forward_x, forward_z, right_x, right_z;
    };
    // Each row gives the unit steps for forward and right as x and z. For rotation 1 forward is
    // (1, 0) and right is (0, -1).
    const Case cases[] = {{0, 0, 1, 1, 0}, {1, 1, 0, 0, -1}, {2, 0, -1, -1, 0}, {3, -1, 0, 0, 1}};
    const Vector3d centre{8, 8, 8};
    for (const Case& c : cases) {
        std::array<VoxelNeighbour, 27> n;
        t.world->get_voxel_neighbourhood(centre, c.rotation, n);
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dz = -1; dz <= 1; ++dz) {
                for (int dx = -1; dx <= 1; ++dx) {
                    // With rotation 1, dx = 1 and dz = 0 this gives (8, 8, 7), one voxel to the
                    // right when facing +x. Height is not affected by rotation.
                    const Vector3d expected{8.0 + dx * c.right_x + dz * c.forward_x, 8.0 + dy,
                                            8.0 + dx * c.right_z + dz * c.forward_z};
                    EXPECT_EQ(n[world::neighbour_slot(dx, dy, dz)].position, expected)
                        << "rotation " << c.rotation << " dx " << dx << " dy " << dy << " dz " << dz;
                }
            }
        }
    }
    // The slot numbering itself: (dy + 1) * 9 + (dz + 1) * 3 + (dx + 1).
    EXPECT_EQ(world::neighbour_slot(0, 0, 0), 13);
    EXPECT_EQ(world::neighbour_slot(-1, 0, 1), 15);
    EXPECT_EQ(world::neighbour_slot(0, 1, 0), 22);
    EXPECT_EQ(world::neighbour_slot(-1, -1, -1), 0);
}

TEST(Neighbourhood, ReadsTypesAndEmptyOutsideLoadedChunks) {
    TinyWorld t;
    t.place(8, 8, 9, t.stone);   // forward of (8, 8, 8)
    std::array<VoxelNeighbour, 27> n;
    t.world->get_voxel_neighbourhood({8, 8, 8}, 0, n);
    EXPECT_EQ(n[world::neighbour_slot(0, 0, 1)].type_index(), t.stone->type_index());
    // Rotation 2 faces -z, so the same stone at z = 9 moves from the slot ahead to the slot
    // behind.
    t.world->get_voxel_neighbourhood({8, 8, 8}, 2, n);
    EXPECT_EQ(n[world::neighbour_slot(0, 0, -1)].type_index(), t.stone->type_index()) << "facing back, it is behind";

    // The array still holds the stone from the call before, so this also shows that old entries
    // are overwritten where nothing is loaded.
    t.world->get_voxel_neighbourhood({1000, 8, 1000}, 0, n);
    for (const auto& e : n) {
        EXPECT_EQ(e.chunk, nullptr);
        EXPECT_EQ(e.type_index(), 0);
    }
}

TEST(Placement, HookDecidesWhatIsStored) {
    TinyWorld t;
    VoxelDefinition replacement;
    replacement.name = "Replacement";
    replacement.set_all_textures("stone");
    // The hook captures this variable by reference, so the test changes the hook's answer without
    // installing a new one.
    VoxelDefinition* answer = nullptr;
    int rotation_seen = -1;
    t.glass->placement_hook = [&](world::VoxelWorld&, Vector3d, VoxelDefinition*, int rotation) {
        rotation_seen = rotation;
        return answer;
    };
    EXPECT_FALSE(t.world->place_voxel({3, 3, 3}, t.glass, {}, {2, false, false}));
    // The hook receives the rotation asked for, even though nothing ends up placed.
    EXPECT_EQ(rotation_seen, 2);
    EXPECT_EQ(t.world->definition_at({3, 3, 3}), nullptr) << "an answer of none places nothing";

    answer = &replacement;
    EXPECT_TRUE(t.world->place_voxel({3, 3, 3}, t.glass, {}, {0, false, false}));
    // The replacement was never added to the library, so a nonzero index can only come from the
    // placement itself.
    EXPECT_NE(replacement.type_index(), 0) << "the answer is registered first";
    EXPECT_EQ(t.world->definition_at({3, 3, 3}), &replacement);
    EXPECT_GT(t.world->texture_layers().size(), 1u);
}

TEST(Placement, DefaultVoxelWithTintAndClearing) {
    TinyWorld t;
    EXPECT_TRUE(t.world->place_default_voxel({-3.5, 10.2, 7.9}, engine::Color{0, 1, 0, 1}));
    world::Chunk* chunk;
    int index;
    // Splits the position into a chunk and an index inside it, the pair that per-voxel data such
    // as the tint is read by.
    ASSERT_TRUE(t.world->get_voxel_index({-3.5, 10.2, 7.9}, chunk, index));
    EXPECT_EQ(chunk->coord, (world::Int3{-1, 0, 0}));
    // Voxel x = -4 in chunk -1, which starts at -16, is local x = 12. Rounding towards zero would
    // give -3 and so 13.
    EXPECT_EQ(index, world::voxel_index(12, 10, 7));
    EXPECT_EQ(t.world->definition_at({-4, 10, 7}), t.stone) << "x = -3.5 lies in voxel -4";
    EXPECT_EQ(chunk->tint(index), (world::Color32{0, 255, 0, 255}));
    EXPECT_TRUE(t.world->clear_voxel({-4, 10, 7}));
    // The second call finds the voxel already empty and reports that nothing changed.
    EXPECT_FALSE(t.world->clear_voxel({-4, 10, 7}));
    EXPECT_EQ(t.world->place_voxel({0, -1, 0}, t.stone), false) << "below the world there is no chunk";
}

TEST(Chunks, LookupWithAndWithoutCreating) {
    TinyWorld t;
    EXPECT_EQ(t.world->get_chunk({40, 20, -40}, false), nullptr);
    world::Chunk* c = t.world->get_chunk({40, 20, -40}, true);
    ASSERT_NE(c, nullptr);
    // Division by 16 rounds down: 40 gives 2, 20 gives 1 and -40 gives -3, not -2.
    EXPECT_EQ(c->coord, (world::Int3{2, 1, -3}));
    // Each centre is 16 times the coordinate plus 8: 2 * 16 + 8 = 40, 1 * 16 + 8 = 24 and -3 * 16
    // + 8 = -40.
    EXPECT_EQ(c->position, (Vector3d{40, 24, -40})) << "the chunk's centre";
    EXPECT_TRUE(c->populated);
    EXPECT_EQ(t.world->get_chunk({40, 20, -40}, false), c);
    // y = 64 is the first row above four chunks, so asking for creation does not help.
    EXPECT_EQ(t.world->get_chunk({0, 4 * 16, 0}, true), nullptr) << "above the world's height";
}

TEST(Coordinates, PivotAppliesToXAndZOnly) {
    TinyWorld t;
    t.world->set_world_pivot({1000, 77, -500});
    // Going to the world subtracts the pivot and coming back adds it. The pivot's y of 77 must not
    // show in either result, so 5 stays 5 and 2 stays 2.
    EXPECT_EQ(t.world->to_world_position({1000, 5, -500}), (Vector3d{0, 5, 0}));
    const engine::Vector3 back = t.world->to_engine_position({1.5, 2, 3});
    EXPECT_EQ(back, (engine::Vector3{1001.5f, 2, -497}));
}

TEST(Random, FixedPerSeedAndVoxelAndInRange) {
    TinyWorld t;
    const Vector3d p{12.25, 3.5, -7.75};
    const float v = t.world->get_random_value(p);
    EXPECT_GE(v, 0.0f);
    EXPECT_LT(v, 1.0f);
    // Both positions round down to voxel (12, 3, -8), so they must share one value.
    EXPECT_EQ(t.world->get_random_value({12.9, 3.1, -7.01}), v) << "one value per voxel";
    EXPECT_NE(world::VoxelWorld::random_value(2, p), world::VoxelWorld::random_value(3, p));
    int counts[4] = {};
    for (int x = 0; x < 4000; ++x) {
        const Vector3d q{static_cast<double>(x), 1, 2};
        const int r = t.world->get_random_int(0, 4, q);
        ASSERT_GE(r, 0);
        ASSERT_LT(r, 4);
        // The factor just below 1 keeps the product under 4 for values close to 1, so the upper
        // bound stays excluded.
        EXPECT_EQ(r, static_cast<int>(std::trunc(4 * 0.99999 * t.world->get_random_value(q))));
        ++counts[r];
    }
    // 4000 voxels over four results average 1000 each; since the seed is fixed, the counts do not
    // change between runs.
    for (int c : counts) EXPECT_GT(c, 800) << "roughly uniform";
    // With the upper bound excluded, the range from 5 to 6 leaves 5 as the only answer.
    EXPECT_EQ(t.world->get_random_int(5, 6, p), 5);
}

TEST(Damage, FallsOffWithDistanceAndEmptiesSpentVoxels) {
    TinyWorld t;
    // Counts the two events apart, because a voxel that is used up must be reported as destroyed
    // and not as damaged as well.
    struct Listener : world::WorldListener {
        int destroyed = 0, damaged = 0;
        void on_voxel_destroyed(Vector3d, const VoxelDefinition&, bool, bool) override { ++destroyed; }
        void on_voxel_damaged(world::Chunk&, int, int, bool, bool) override { ++damaged; }
    } listener;
    t.world->add_listener(&listener);
    t.stone->resistance_points = 50;
    // Nine stones fill x = 0 to 8, with the centre of the damage in the middle one, so losses are
    // the same on both sides.
    for (int x = 0; x < 9; ++x) t.place(x + 0.5, 5.5, 5.5, t.stone);
    // Centre at voxel 4: damage 100 * (1 - d / 4) gives 100, 75, 50, 25 at distances 0..3.
    EXPECT_EQ(t.world->damage_area({4.5, 5.5, 5.5}, 4, 100), 5) << "voxels 2..6 take 50 or more";
    EXPECT_EQ(listener.destroyed, 5);
    EXPECT_EQ(listener.damaged, 2) << "voxels 1 and 7 take 25 and survive";
    world::Chunk* chunk;
    int index;
    ASSERT_TRUE(t.world->get_voxel_index({1.5, 5.5, 5.5}, chunk, index));
    // Damage stays with the voxel between calls: 50 - 25 leaves 25, and the next hit of exactly 25
    // is enough to destroy it.
    EXPECT_EQ(chunk->resistance_left(index, t.stone), 25);
    EXPECT_TRUE(t.world->damage_voxel({1.5, 5.5, 5.5}, 25)) << "the rest of its resistance";
    // Voxel 0 is at distance 4, where 100 * (1 - 4 / 4) is 0.
    EXPECT_EQ(t.world->definition_at({0.5, 5.5, 5.5}), t.stone) << "beyond the reach of the damage";
}

TEST(Redraw, RemeshesAChunkOnRequest) {
    TinyWorld t;
    t.place(4, 4, 4, t.stone);
    t.world->settle();
    // Taking the mesh empties the queue, so the one counted at the end must come from the redraw.
    ASSERT_EQ(t.world->take_meshes().size(), 1u);
    world::Chunk* c = t.world->get_chunk({4, 4, 4}, false);
    EXPECT_EQ(c->render_state, world::ChunkRenderState::RenderingComplete);
    t.world->redraw_chunk(c, {false, true, true, false});
    // The request changes the state at once, but the new mesh is made only by the settle that
    // follows.
    EXPECT_NE(c->render_state, world::ChunkRenderState::RenderingComplete);
    t.world->settle();
    EXPECT_EQ(t.world->take_meshes().size(), 1u);
    EXPECT_FALSE(c->is_dirty);
}

TEST(Frustum, ChunksBehindTheCameraAreOutOfView) {
    TinyWorld t;
    // The chunks are created up front because the frustum test takes an existing chunk. With the
    // camera in chunk 0 looking along +z, these lie two chunks ahead and three behind.
    world::Chunk* ahead = t.world->get_chunk({8, 8, 40}, true);
    world::Chunk* behind = t.world->get_chunk({8, 8, -40}, true);
    world::CameraView cam;
    cam.position = {8, 8, 8};
    cam.forward = {0, 0, 1};
    t.world->set_camera(cam);
    EXPECT_TRUE(t.world->chunk_in_frustum(*ahead));
    EXPECT_FALSE(t.world->chunk_in_frustum(*behind));
    // This centre is 192 to the side and only 32 ahead, about 80 degrees off the view direction.
    EXPECT_FALSE(t.world->chunk_in_frustum(*t.world->get_chunk({200, 8, 40}, true))) << "far off to the side";
    EXPECT_FALSE(t.world->chunk_in_frustum(*t.world->get_chunk({8, 8, 800}, true))) << "beyond the far plane";
    t.world->set_camera(std::nullopt);
    EXPECT_FALSE(t.world->chunk_in_frustum(*ahead)) << "no camera, no view";
}

}  // namespace

namespace {

// Every change raises its event on every subscriber; one that leaves hears no more.
TEST(Events, EveryChangeReachesEverySubscriber) {
    TinyWorld t;
    // Writes events as lines of text in the order they arrive, so one comparison checks kind,
    // order and content. Loads and unloads are only counted, which leaves the chunk events of a
    // whole column out of that list.
    struct Log : world::WorldListener {
        std::vector<std::string> lines;
        void on_voxel_placed(Vector3d p, const VoxelDefinition& d, bool) override { add("placed", p, d.name); }
        void on_voxel_cleared(Vector3d p, const VoxelDefinition& d) override { add("cleared", p, d.name); }
        void on_voxel_damaged(world::Chunk&, int, int left, bool, bool) override { lines.push_back("damaged " + std::to_string(left)); }
        void on_voxel_destroyed(Vector3d p, const VoxelDefinition& d, bool, bool) override { add("destroyed", p, d.name); }
        void on_chunk_loaded(const world::Chunk&) override { ++loaded; }
        void on_chunk_meshed(world::Int3 c) override { lines.push_back("meshed " + std::to_string(c.x)); }
        void on_chunk_unloaded(world::Int3) override { ++unloaded; }
        void add(const char* what, Vector3d p, const std::string& name) {
            lines.push_back(std::string(what) + " " + std::to_string(static_cast<int>(p.x)) + " " + name);
        }
        int loaded = 0, unloaded = 0;
    } a, b;
    t.world->add_listener(&a);
    t.world->add_listener(&b);
    t.stone->resistance_points = 10;
    t.place(3, 3, 3, t.stone);
    EXPECT_EQ(a.loaded, t.world->settings().height_chunks) << "the column of the first placement";
    // Settling here puts the mesh event between the two placements. The later edits are not
    // settled, so no second mesh event is expected.
    t.world->settle();
    t.place(4, 3, 3, t.stone);
    t.world->clear_voxel({3, 3, 3}, false);
    // 10 - 4 leaves 6, the number the event carries. The next hit takes those 6 and raises only
    // the destroyed event.
    t.world->damage_voxel({4, 3, 3}, 4);
    t.world->damage_voxel({4, 3, 3}, 6);
    const std::vector<std::string> expected = {"placed 3 Stone", "meshed 0",          "placed 4 Stone",
                                               "cleared 3 Stone", "damaged 6", "destroyed 4 Stone"};
    EXPECT_EQ(a.lines, expected);
    EXPECT_EQ(b.lines, expected);

    t.world->remove_listener(&b);
    t.place(5, 3, 3, t.stone);
    // The listener that stayed gets one more line, which proves that the placement did raise an
    // event for the removed one to miss.
    EXPECT_EQ(a.lines.size(), expected.size() + 1);
    EXPECT_EQ(b.lines.size(), expected.size()) << "removed: hears nothing more";

    // Walking far away unloads the column.
    for (int i = 0; i < 3; ++i) t.world->update({10000, 8, 10000});
    // Only the first column counts here; the chunks around the new anchor stay loaded.
    EXPECT_EQ(a.unloaded, t.world->settings().height_chunks);
}

}  // namespace
