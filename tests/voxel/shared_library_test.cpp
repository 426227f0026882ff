#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "platform/world/chunk_face.h"
#include "platform/world/library.h"
#include "platform/world/settings.h"
#include "platform/world/voxel_world.h"
#include "voxel/rule_assets.h"
#include "world/mesh.h"

namespace {

using Meshes = std::map<std::tuple<int, int, int>, std::vector<world::ChunkFace>>;

bool same(const Meshes& a, const Meshes& b) {
    if (a.size() != b.size()) return false;
    for (const auto& [key, v] : a) {
        auto it = b.find(key);
        if (it == b.end() || it->second.size() != v.size()) return false;
        if (std::memcmp(v.data(), it->second.data(), v.size() * sizeof(world::ChunkFace)) != 0) return false;
    }
    return true;
}

void load(world::VoxelLibrary& library) {
    Brickwise::register_rule_asset_types(library);
    ASSERT_TRUE(library.load_folder(std::string(BRICKYARD_ASSETS_DIR) + "/voxels"));
}

world::WorldSettings settings(uint32_t seed) {
    world::WorldSettings s;
    s.seed = seed;
    s.view_distance = 2;
    s.worker_threads = 3;
    return s;
}

Meshes take(world::VoxelWorld& w) {
    Meshes out;
    for (auto& m : w.take_meshes()) out[{m.chunk.x, m.chunk.y, m.chunk.z}] = std::move(m.mesh.faces);
    return out;
}

Meshes alone(uint32_t seed) {
    world::VoxelLibrary library;
    load(library);
    world::VoxelWorld w(library, settings(seed));
    w.update({8, 40, 8});
    w.settle();
    return take(w);
}

// The shipped rules hook textures (stone variations, by the world's random value) and rendering
// (grass flowers): two worlds on one library, meshing at the same time, each give what they
// give alone.
TEST(SharedLibrary, TwoWorldsWithDifferentSeedsMeshSideBySide) {
    const Meshes first_alone = alone(11), second_alone = alone(29);
    ASSERT_FALSE(same(first_alone, second_alone)) << "the seeds make different worlds";

    world::VoxelLibrary library;
    load(library);
    world::VoxelWorld first(library, settings(11));
    world::VoxelWorld second(library, settings(29));
    EXPECT_EQ(first.find_definition("Stone"), second.find_definition("Stone"));
    EXPECT_EQ(first.definition_count(), second.definition_count());
    // Both pools work at once: each update hands its jobs out before either world waits.
    for (int frame = 0; frame < 400; ++frame) {
        first.update({8, 40, 8});
        second.update({8, 40, 8});
    }
    first.settle();
    second.settle();
    EXPECT_TRUE(same(take(first), first_alone));
    EXPECT_TRUE(same(take(second), second_alone));
}

}  // namespace
