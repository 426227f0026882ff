/*
 * Edits a world at random while its meshes are being made, then opens a second world on the same
 * store and compares the meshes of the two byte for byte. The meshes of each world are gathered in
 * a map by chunk coordinate, where a newer mesh replaces the older one. The store file is the only
 * way the edits reach the second world, so the first must have saved them all and be closed before
 * the second opens. Both worlds share one library, settings and anchor, which leaves the way the
 * meshes came about as the only difference.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <random>

#include "platform/world/chunk_face.h"
#include "platform/world/definition.h"
#include "platform/world/library.h"
#include "platform/world/settings.h"
#include "platform/world/types.h"
#include "platform/world/voxel_world.h"
#include "world_fixture.h"

namespace {

using Meshes = std::map<std::tuple<int, int, int>, std::vector<world::ChunkFace>>;

// An empty mesh removes its chunk from the map, so a chunk that lost its last face compares equal
// to one that never had any.
void take(world::VoxelWorld& w, Meshes& out) {
    for (auto& m : w.take_meshes()) {
        if (m.mesh.empty()) out.erase({m.chunk.x, m.chunk.y, m.chunk.z});
        else out[{m.chunk.x, m.chunk.y, m.chunk.z}] = std::move(m.mesh.faces);
    }
}

// Random edits (many on chunk borders, some that change render-hook answers next door), meshed
// as they come on 1, 4 and 8 workers, give exactly the meshes of a world that loads the edited
// chunks from its store and lights and meshes them from scratch.
TEST(Incremental, EditedMeshesMatchAFullRebuild) {
    for (int workers : {1, 4, 8}) {
        // The process id and worker count keep runs side by side from sharing a store.
        const std::string store = (std::filesystem::temp_directory_path() /
                                   ("brickyard_incremental_" + std::to_string(::getpid()) + "_" + std::to_string(workers) + ".db"))
                                      .string();
        // Edits left by an earlier run under the same name would otherwise be loaded into the
        // first world.
        std::filesystem::remove(store);
        world::VoxelLibrary library;
        auto add = [&](const char* name, world::RenderType type) {
            auto d = std::make_unique<world::VoxelDefinition>();
            d->name = name;
            d->render_type = type;
            d->opacity = type == world::RenderType::Opaque ? 15 : 0;
            d->set_all_textures(name);
            return library.add_definition(std::move(d));
        };
        for (const char* name : {"Grass", "Dirt", "Sand", "Wood", "Bedrock"}) add(name, world::RenderType::Opaque);
        world::VoxelDefinition* stone = add("Stone", world::RenderType::Opaque);
        add("Water", world::RenderType::Transparent);
        add("Leaves", world::RenderType::Cutout);
        world::VoxelDefinition* glass = add("Glass", world::RenderType::Cutout);
        world::VoxelDefinition* lamp = add("Lamp", world::RenderType::Opaque);
        lamp->light_emission = 12;
        // Stone with nothing above or to its right shows as glass: an edit changes its
        // neighbours' answers, and so the faces of theirs.
        stone->render_hook = [glass](const world::VoxelWorld&, world::Vector3d, world::VoxelDefinition* vd, int top,
                                     int, int, int, int, int, int right, int, int, int, int, int, int, int, int, int,
                                     int, int, int, int, int, int, int, int, int, int) { return top == 0 || right == 0 ? glass : vd; };
        world::WorldSettings s;
        s.seed = 5;
        s.view_distance = 2;
        s.height_chunks = 4;
        s.worker_threads = workers;
        s.chunk_store = store;
        const world::Vector3d anchor{8, 40, 8};
        Meshes incremental, full;
        {
            world::VoxelWorld w(library, s);
            w.update(anchor);
            w.settle();
            take(w, incremental);
            // The seed differs with the worker count, so each count gets its own edits, the same
            // on every run.
            std::mt19937 rng(1234u + static_cast<unsigned>(workers));
            // Voxels on both sides of the chunk borders at -16, 0, 16 and 32. Adding 0.5 aims at
            // the middle of a voxel: -16.5 lies in voxel -17.
            auto border = [&] {
                const int near[] = {-17, -16, -15, -1, 0, 1, 14, 15, 16, 17, 31, 32};
                return near[rng() % 12] + 0.5;
            };
            world::VoxelDefinition* palette[] = {stone, glass, lamp, nullptr};
            for (int i = 0; i < 120; ++i) {
                // The cast comes before the subtraction because the generator's numbers are
                // unsigned: 3 - 16 would wrap to a huge value instead of -13.
                const double x = rng() % 2 ? border() : static_cast<int>(rng() % 40) - 16 + 0.5;
                const double z = rng() % 2 ? border() : static_cast<int>(rng() % 40) - 16 + 0.5;
                const double borders_y[] = {15.5, 16.5, 17.5, 31.5, 32.5, 33.5};
                // Heights run from 15.5 to 44.5, inside the world's four chunks (64 layers).
                const double y = rng() % 2 == 0 ? borders_y[rng() % 6] : 20.5 + static_cast<int>(rng() % 25);
                // One draw in four is null and clears the voxel instead of placing one.
                world::VoxelDefinition* d = palette[rng() % 4];
                if (d) w.place_voxel({x, y, z}, d, {}, {0, false, rng() % 2 == 0});
                else w.clear_voxel({x, y, z}, rng() % 2 == 0);
                // Collecting after every seventh edit lets meshes arrive between edits, so early
                // ones must be replaced by later ones.
                if (i % 7 == 0) {
                    w.update(anchor);
                    take(w, incremental);
                }
            }
            w.settle();
            take(w, incremental);
            w.wait_edits_saved();
            // If an edit were missing from the store, the comparison below would blame the meshing
            // for it.
            ASSERT_EQ(w.edits_saved(), w.edits_made());
        }
        {
            world::VoxelWorld w(library, s);
            w.update(anchor);
            w.settle();
            take(w, full);
        }
        // Equal sizes, together with a match for every chunk of the full map, also rule out extra
        // chunks in the incremental one.
        ASSERT_EQ(incremental.size(), full.size()) << workers << " workers";
        int differing = 0;
        for (const auto& [key, v] : full) {
            // A chunk missing here is added as an empty mesh and so reported with 0 faces.
            const auto& mine = incremental[key];
            // The sizes are compared first because memcmp reads as many faces from both. The order
            // of faces within a chunk counts as well.
            if (mine.size() != v.size() || std::memcmp(mine.data(), v.data(), v.size() * sizeof(world::ChunkFace)) != 0) {
                ++differing;
                ADD_FAILURE() << workers << " workers: chunk " << std::get<0>(key) << " " << std::get<1>(key) << " "
                              << std::get<2>(key) << " has " << mine.size() << " faces, a full rebuild " << v.size();
            }
        }
        EXPECT_EQ(differing, 0);
        std::filesystem::remove(store);
        // The store's side files carry its name with a suffix, so removing the store alone would
        // leave them behind. Removing a file that is not there is no error.
        std::filesystem::remove(store + "-wal");
        std::filesystem::remove(store + "-shm");
    }
}

}  // namespace
