/*
 * Meshes the same seeded world with one worker and with eight, then compares the results chunk by
 * chunk. Each RuledWorld loads the voxel folder, adds a Cycle rule on Sand and builds its world;
 * build() updates and settles that world and returns the faces keyed by chunk position. Chunks
 * without sand must match byte for byte. Chunks with sand need only the same face count, since
 * their layers depend on the order in which workers advance the shared counter.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "platform/world/chunk.h"
#include "platform/world/chunk_face.h"
#include "platform/world/library.h"
#include "platform/world/settings.h"
#include "platform/world/voxel_world.h"
#include "voxel/connected_voxel.h"
#include "voxel/rule_assets.h"
#include "world/mesh.h"

namespace {

using Meshes = std::map<std::tuple<int, int, int>, std::vector<world::ChunkFace>>;

struct RuledWorld {
    world::VoxelLibrary library;
    // Not owned: the library takes the asset, and this pointer stays behind to read the counter.
    Brickwise::ConnectedVoxel* cycle = nullptr;
    // Declared after the library it is built on, so it is destroyed first.
    std::unique_ptr<world::VoxelWorld> world;

    explicit RuledWorld(int threads) {
        Brickwise::register_rule_asset_types(library);
        EXPECT_TRUE(library.load_folder(std::string(BRICKYARD_ASSETS_DIR) + "/voxels"));
        // Sand cycles between two looks on every redraw, from every mesher thread at once.
        auto cv = std::make_unique<Brickwise::ConnectedVoxel>();
        cv->voxelDefinition = library.find_definition("Sand");
        cv->ruleEvent = Brickwise::ConnectedVoxelEvent::WhenRendering;
        Brickwise::ConnectedVoxelConfig rule;
        rule.action = Brickwise::ConnectedVoxelConfigAction::Cycle;
        rule.replacementVoxelDefinitionSet = {library.find_definition("Sand"), library.find_definition("Planks")};
        cv->config.emplace(1, rule);
        cycle = cv.get();
        // Must come before the world is constructed, because that step attaches the library's
        // assets.
        library.add_asset(std::move(cv));
        world::WorldSettings s;
        s.seed = 424242;
        s.view_distance = 3;
        s.worker_threads = threads;
        s.merge_faces = false;   // a cycling look changes layers, and so which faces merge
        world = std::make_unique<world::VoxelWorld>(library, s);
    }

    Meshes build() {
        world->update({8, 40, 8});
        world->settle();
        Meshes out;
        for (auto& m : world->take_meshes()) out[{m.chunk.x, m.chunk.y, m.chunk.z}] = std::move(m.mesh.faces);
        return out;
    }
};

// Order counts as well as content; the size check comes first so that memcmp stays within both
// arrays.
bool same_vertices(const std::vector<world::ChunkFace>& a, const std::vector<world::ChunkFace>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(world::ChunkFace)) == 0;
}

// Many workers mesh hooked definitions at once: the answers match one worker's, except where a
// Cycle rule takes turns; the shared counter stays in range throughout.
TEST(MesherThreads, HookedMeshesMatchASingleWorker) {
    Meshes one, many;
    int sand_chunks = 0;
    {
        RuledWorld w(1);
        one = w.build();
    }
    {
        RuledWorld w(8);
        many = w.build();
        // Two replacements, so the counter may only rest at 0 or 1.
        EXPECT_GE(w.cycle->cycleIndex.load(), 0);
        EXPECT_LT(w.cycle->cycleIndex.load(), 2);
        const auto sand = w.world->find_definition("Sand")->type_index();
        for (const auto& [key, v] : many) {
            world::Chunk* c = w.world->get_chunk_at({std::get<0>(key), std::get<1>(key), std::get<2>(key)});
            bool has_sand = false;
            for (const auto& voxel : c->voxels()) has_sand = has_sand || voxel.type_index == sand;
            if (has_sand) {
                ++sand_chunks;
                EXPECT_EQ(v.size(), one[key].size()) << "a cycling look changes layers, not faces";
            } else {
                EXPECT_TRUE(same_vertices(v, one[key]));
            }
        }
    }
    // Catches a chunk that only the single worker produced: the loop walks many, and one[key] adds
    // an empty entry in the reverse case.
    ASSERT_EQ(one.size(), many.size());
    EXPECT_GT(one.size(), 20u);
    // At least one chunk must be free of sand, or the byte comparison never ran.
    EXPECT_LT(sand_chunks, static_cast<int>(many.size()));
}

}  // namespace
