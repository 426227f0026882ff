// The position read-out against a real runtime (with the shipped placeholder template) and a
// small world under a moved pivot: what it reads for known voxels, what it keeps and clears
// off the loaded chunks, the one-shot redraw, and the marker cube it makes of itself.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/runtime.h"
#include "platform/engine/engine.h"
#include "platform/world/definition.h"
#include "platform/world/library.h"
#include "platform/world/listener.h"
#include "platform/world/settings.h"
#include "platform/world/types.h"
#include "platform/world/voxel_world.h"
#include "voxel/debug/debug_position.h"
#include "voxel/register_voxel_types.h"

namespace {

using Brickwise::DebugPosition;
using engine::Vector3;

// Engine position is voxel position plus this pivot. X and z are non-zero, so a read-out that
// mixed up world and engine coordinates would give wrong numbers.
constexpr world::Vector3d kPivot{100, 0, -50};

// Keeps one entry for each meshing notice, repeats included, so a test can tell one redraw of a
// chunk from two.
class MeshedChunks : public world::WorldListener {
public:
    void on_chunk_meshed(world::Int3 chunk) override { meshed.push_back(chunk); }
    int count(world::Int3 chunk) const {
        int n = 0;
        for (world::Int3 c : meshed) n += c == chunk;
        // The comparison adds 1 for a match and 0 otherwise.
        return n;
    }
    std::vector<world::Int3> meshed;
};

// Builds a two-chunk-high empty world and a runtime side by side. The runtime's step drives the
// read-outs, while meshing and lighting are waited for with the world's settle(), so a test picks
// which of the two has moved on before it looks.
class DebugPositionTest : public ::testing::Test {
protected:
    DebugPositionTest() {
        register_voxel_types();
        add("Stone", world::RenderType::Opaque, 15, 0);
        add("Lamp", world::RenderType::Opaque, 15, 14);
        add("Water", world::RenderType::Transparent, 2, 0);
        world::WorldSettings s;
        s.terrain = world::TerrainKind::Empty;
        s.view_distance = 1;
        // Two chunks of 16 give voxel heights 0 to 31, so y = 18 lies in the upper chunk and y =
        // 40 is above the world.
        s.height_chunks = 2;
        s.worker_threads = 1;
        s.default_voxel = "Stone";
        s.world_pivot = kPivot;
        world_ = std::make_unique<world::VoxelWorld>(library_, s);
        runtime_ = std::make_unique<engine::Runtime>(engine::RuntimeOptions{BRICKYARD_ASSETS_DIR, 3});
        // The anchor is the voxel the tests use, so its chunk is loaded around it; settle() then
        // finishes the pending work before a test begins.
        world_->update({20, 18, 35});
        world_->settle();
    }
    // The runtime goes first, so the read-outs on its objects are gone before the world they read.
    ~DebugPositionTest() override {
        runtime_.reset();
        world_.reset();
    }
    // Opacity and light are narrowed to eight bits, so pass values from 0 to 255.
    void add(const char* name, world::RenderType render, int opacity, int light) {
        auto d = std::make_unique<world::VoxelDefinition>();
        d->name = name;
        d->render_type = render;
        d->opacity = static_cast<uint8_t>(opacity);
        d->light_emission = static_cast<uint8_t>(light);
        library_.add_definition(std::move(d));
    }
    // A read-out on a marker already named "DEBUG", at the engine position of a voxel's centre.
    DebugPosition* marker_at(world::Vector3d voxel) {
        // The name matters: on an object called anything else the read-out moves to a new marker,
        // and the pointer returned here would no longer be the one to watch.
        engine::GameObject* o = runtime_->create_root(DebugPosition::kMarkerName);
        // Half a voxel on each axis gives the centre: voxel (20, 18, 35) becomes (20.5, 18.5,
        // 35.5), and with the pivot (120.5, 18.5, -14.5).
        o->transform().local_position = world_->to_engine_position(voxel + world::Vector3d{0.5, 0.5, 0.5});
        return o->add_component<DebugPosition>();
    }
    // A failed ASSERT leaves only this helper; the calling test is marked failed but runs on.
    void place(world::Vector3d at, const char* name) {
        ASSERT_TRUE(world_->place_voxel(at, world_->find_definition(name)));
    }
    // Steps the runtime alone. The world is not updated, so an edit stays unmeshed until the test
    // calls settle().
    void frame() { runtime_->step(1.0 / 60.0); }

    // Declared before the world, which is built on it, and so destroyed after it.
    world::VoxelLibrary library_;
    std::unique_ptr<world::VoxelWorld> world_;
    std::unique_ptr<engine::Runtime> runtime_;
};

// The index packs y, z and x in base 16: 564 = 2 * 256 + 3 * 16 + 4. The last case, 4660 = 18 *
// 256 + 3 * 16 + 4, is past the 4095 of a full chunk and shows that y is not wrapped to 15.
TEST(DebugPositionIndex, SplitsTheIndexIntoItsCell) {
    struct Case {
        int index, py, pz, px;
    } cases[] = {{0, 0, 0, 0}, {4095, 15, 15, 15}, {564, 2, 3, 4}, {4660, 18, 3, 4}};
    for (const Case& c : cases) {
        DebugPosition d;
        d.set_voxel_index(c.index);
        EXPECT_EQ(d.voxelIndex, c.index);
        EXPECT_EQ(d.py, c.py) << c.index;
        EXPECT_EQ(d.pz, c.pz) << c.index;
        EXPECT_EQ(d.px, c.px) << c.index;
    }
}

// Voxel (20, 18, 35) is cell (4, 2, 3) of chunk (1, 1, 2), whose centre (24, 24, 40) sits at
// engine (124, 24, -10) under the pivot.
TEST_F(DebugPositionTest, ReadsEverythingTheWorldKnowsOfAVoxel) {
    place({20, 18, 35}, "Stone");
    place({21, 18, 35}, "Lamp");
    place({22, 18, 35}, "Water");
    ASSERT_TRUE(world_->set_water_level({22, 18, 35}, 5));
    // The light and the mesh must be in before the frame, or the checks on light, chunkRendered
    // and chunkIsDirty would see a chunk still being worked on.
    world_->settle();
    DebugPosition* stone = marker_at({20, 18, 35});
    DebugPosition* lamp = marker_at({21, 18, 35});
    DebugPosition* water = marker_at({22, 18, 35});
    frame();

    EXPECT_EQ(stone->position, (Vector3{120.5f, 18.5f, -14.5f}));
    EXPECT_EQ(stone->chunkPosition, (Vector3{124, 24, -10}));
    EXPECT_EQ(stone->voxelIndex, 564);
    EXPECT_EQ(stone->py, 2);
    EXPECT_EQ(stone->pz, 3);
    EXPECT_EQ(stone->px, 4);
    ASSERT_NE(stone->type, nullptr);
    EXPECT_EQ(stone->type->name, "Stone");
    EXPECT_EQ(stone->opaque, 15);
    EXPECT_EQ(stone->voxelLight, 0);   // no sunlight inside an opaque voxel
    // The lamp next door emits 14, but none of it enters the opaque stone.
    EXPECT_EQ(stone->torchLight, 0);
    EXPECT_EQ(stone->waterLevel, 0);
    EXPECT_TRUE(stone->chunkPopulated);
    EXPECT_TRUE(stone->chunkAboveSurface);   // generated empty, above the (empty) terrain
    EXPECT_TRUE(stone->chunkRendered);
    EXPECT_FALSE(stone->chunkIsDirty);
    EXPECT_FALSE(stone->chunkObject);
    // The world made the voxel's placeholder for the read-out.
    ASSERT_TRUE(stone->placeholder);
    EXPECT_EQ(stone->placeholder->voxelIndex, 564);
    EXPECT_EQ(world_->get_placeholder({20, 18, 35}, false), stone->placeholder.get());
    EXPECT_FALSE(stone->modelInstance);
    engine::GameObject* model = runtime_->create_root("Model");
    // The model is attached after the first read-out, so the next frame must pick it up from the
    // placeholder again.
    stone->placeholder->modelInstance = model;
    frame();
    EXPECT_EQ(stone->modelInstance.get(), model);

    ASSERT_NE(lamp->type, nullptr);
    EXPECT_EQ(lamp->type->name, "Lamp");
    EXPECT_EQ(lamp->torchLight, 14);

    ASSERT_NE(water->type, nullptr);
    EXPECT_EQ(water->type->name, "Water");
    EXPECT_EQ(water->opaque, 2);
    EXPECT_EQ(water->waterLevel, 5);
    EXPECT_GT(water->voxelLight, 10);   // open sky above, less what the water takes
    // 22 - 16 = 6, the cell's x in chunk 1.
    EXPECT_EQ(water->px, 6);

    DebugPosition* air = marker_at({20, 20, 35});
    frame();
    EXPECT_EQ(air->type, nullptr);
    EXPECT_FALSE(air->placeholder);   // an empty place has none

    // An edit makes the chunk dirty until its new mesh is in.
    place({20, 19, 35}, "Stone");
    // No settle() after the edit, so the read-out sees the chunk while its mesh is still out of
    // date.
    frame();
    EXPECT_TRUE(stone->chunkIsDirty);
    EXPECT_FALSE(stone->chunkRendered);
}

TEST_F(DebugPositionTest, OffTheLoadedChunksItClearsTheTypeAndKeepsTheRest) {
    place({20, 18, 35}, "Stone");
    DebugPosition* d = marker_at({20, 18, 35});
    frame();
    ASSERT_NE(d->type, nullptr);
    ASSERT_TRUE(d->placeholder);
    engine::GameObject* model = runtime_->create_root("Model");
    // Type, placeholder and model are all set before the move, so that finding them null
    // afterwards shows they were cleared.
    d->placeholder->modelInstance = model;
    frame();
    ASSERT_TRUE(d->modelInstance);

    // Without the pivot this is voxel (9900, 18, 10050), far outside a view distance of one chunk.
    d->transform().local_position = {10000, 18, 10000};
    frame();
    EXPECT_EQ(d->type, nullptr);
    EXPECT_FALSE(d->placeholder);
    EXPECT_FALSE(d->modelInstance);
    // The position still follows the object; the index, chunk position, opacity and chunk flags
    // below keep the values of the last voxel read.
    EXPECT_EQ(d->position, (Vector3{10000, 18, 10000}));
    EXPECT_EQ(d->voxelIndex, 564);
    EXPECT_EQ(d->chunkPosition, (Vector3{124, 24, -10}));
    EXPECT_EQ(d->opaque, 15);
    EXPECT_TRUE(d->chunkPopulated);

    // Above the world's height there is no chunk either.
    d->transform().local_position = world_->to_engine_position({20, 40, 35});
    frame();
    EXPECT_EQ(d->type, nullptr);
}

TEST_F(DebugPositionTest, ChunkRefreshRedrawsOnceAndClears) {
    const world::Int3 chunk{1, 1, 2};
    place({20, 18, 35}, "Stone");
    DebugPosition* d = marker_at({20, 18, 35});
    frame();
    // Finishes the mesh of the edit before the listener is added, so that only meshes asked for by
    // chunkRefresh are counted.
    world_->settle();
    MeshedChunks meshed;
    world_->add_listener(&meshed);

    d->chunkRefresh = true;
    frame();
    EXPECT_FALSE(d->chunkRefresh);
    world_->settle();
    // A second frame with the flag already cleared: had the request stuck, this would bring
    // another mesh and the count would be 2.
    frame();
    world_->settle();
    EXPECT_EQ(meshed.count(chunk), 1);
    EXPECT_EQ(meshed.meshed.size(), 1u);   // no neighbours
    // The listener is a local of this test and the world outlives it, so it must be taken off
    // before the test returns.
    world_->remove_listener(&meshed);
}

TEST_F(DebugPositionTest, PutOnAnyObjectItBecomesASmallMarkerNamedDebug) {
    engine::GameObject* probe = runtime_->create_root("Probe");
    probe->transform().local_position = {1, 2, 3};
    probe->add_component<DebugPosition>();
    // Two frames, so that the marker's own read-out also gets to run before the markers are
    // counted.
    frame();
    frame();

    // The read-out has left the probe; the one to use from here on is on the marker.
    EXPECT_EQ(probe->get_component<DebugPosition>(), nullptr);
    engine::GameObject* marker = runtime_->find_path(DebugPosition::kMarkerName);
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(marker->transform().position(), (Vector3{1, 2, 3}));
    EXPECT_EQ(marker->transform().local_scale, (Vector3{0.3f, 0.3f, 0.3f}));
    EXPECT_NE(marker->get_component<DebugPosition>(), nullptr);
    // The marker's own read-out makes no further marker.
    int markers = 0;
    for (engine::GameObject* root : runtime_->roots()) markers += root->name() == DebugPosition::kMarkerName;
    EXPECT_EQ(markers, 1);
}

}  // namespace
