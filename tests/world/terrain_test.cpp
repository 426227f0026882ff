/*
 * Checks generated terrain, chunk streaming and texture layers on worlds built from the real voxel
 * assets. Each test makes a world from a seed, calls update with an anchor position to request the
 * chunks around it, then settle to wait for the workers before reading voxels or taking meshes.
 * Reading earlier could find chunks still missing. The texture test needs neither call, since the
 * layers are there once the world is constructed.
 */
#include <gtest/gtest.h>

#include "platform/world/chunk.h"
#include "platform/world/definition.h"
#include "platform/world/library.h"
#include "platform/world/settings.h"
#include "platform/world/types.h"
#include "platform/world/voxel_world.h"
#include "world/mesh.h"

namespace {

std::string assets() { return std::string(BRICKYARD_ASSETS_DIR) + "/voxels"; }

struct Streamed {
    world::VoxelLibrary library;
    // Declared after the library it is built from, so it is destroyed first.
    std::unique_ptr<world::VoxelWorld> world;
    explicit Streamed(uint32_t seed, int view = 2) {
        library.load_folder(assets());
        world::WorldSettings s;
        s.seed = seed;
        s.view_distance = view;
        s.worker_threads = 3;
        world = std::make_unique<world::VoxelWorld>(library, s);
    }
    // Type indices of a vertical slice, as a fingerprint of the terrain.
    std::vector<int> slice(int z) {
        std::vector<int> types;
        for (int x = -20; x < 20; ++x)
            for (int y = 0; y < 100; ++y) {
                // A place with no voxel is recorded as -1, which keeps it apart from air, type 0.
                // Two slices are therefore equal only if the same places are loaded as well.
                const world::Voxel* v = world->voxel_at({static_cast<double>(x), static_cast<double>(y), static_cast<double>(z)});
                types.push_back(v ? v->type_index : -1);
            }
        return types;
    }
};

TEST(Terrain, DeterministicForASeed) {
    Streamed a(7), b(7), c(8);
    for (auto* s : {&a, &b, &c}) {
        s->world->update({0, 40, 0});
        s->world->settle();
    }
    EXPECT_EQ(a.slice(3), b.slice(3));
    EXPECT_NE(a.slice(3), c.slice(3));
}

TEST(Terrain, HasGroundWaterAndSkyInTheUsualOrder) {
    Streamed s(11);
    s.world->update({0, 40, 0});
    s.world->settle();
    int grass = 0, water = 0, stone_under_grass = 0;
    const auto* grass_def = s.world->find_definition("Grass");
    for (int z = -16; z < 16; ++z) {
        for (int x = -16; x < 16; ++x) {
            // Walks down from y = 127 past air to the highest voxel that isn't air, water
            // included, and stops at 0 at the latest. The pointer is used unchecked, so the column
            // must already be loaded.
            int top = 127;
            while (top > 0 && s.world->voxel_at({double(x), double(top), double(z)})->type_index == 0) --top;
            const world::VoxelDefinition* d = s.world->definition_at({double(x), double(top), double(z)});
            ASSERT_NE(d, nullptr);
            EXPECT_EQ(s.world->voxel_at({double(x), double(top + 1), double(z)})->light, 15) << "open sky above the ground";
            if (d == grass_def) {
                ++grass;
                // With grass at y = 40, soil fills 39 down to 36 and stone must start at 35, five
                // below the top.
                if (s.world->definition_at({double(x), double(top - 5), double(z)})->name == "Stone") ++stone_under_grass;
            }
            if (d->name == "Water") ++water;
            EXPECT_EQ(s.world->definition_at({double(x), 0, double(z)})->name, "Bedrock");
        }
    }
    // The area has 32 * 32 = 1024 columns. The lower bound also keeps the next check from passing
    // merely because no grass was found.
    EXPECT_GT(grass + water, 600);
    EXPECT_EQ(stone_under_grass, grass) << "four voxels of soil, then stone";
}

TEST(Streaming, MeshesAroundTheAnchorAndUnloadsBehindIt) {
    Streamed s(5, 2);
    bool initialised = false;
    // Added before the first update so that the notice can't be missed.
    s.world->add_initialised_handler([&] { initialised = true; });
    s.world->update({8, 40, 8});
    s.world->settle();
    EXPECT_TRUE(initialised);
    auto meshes = s.world->take_meshes();
    EXPECT_FALSE(meshes.empty());
    for (const auto& m : meshes) {
        // The anchor is in chunk (0, 0) and distance is compared squared: chunk (1, 1) gives 2 and
        // is inside, (2, 1) gives 5 and is not.
        EXPECT_LE(m.chunk.x * m.chunk.x + m.chunk.z * m.chunk.z, 4) << "within the view distance";
        EXPECT_FALSE(m.mesh.empty());
        world::Chunk* c = s.world->get_chunk_at(m.chunk);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->render_state, world::ChunkRenderState::RenderingComplete);
    }
    EXPECT_TRUE(s.world->take_unloaded_chunks().empty());

    s.world->set_view_distance(1);
    // Moves the anchor 20 chunks along x, from chunk 0 to chunk 20, so the old and new
    // surroundings have no chunk in common and everything meshed before must be unloaded.
    s.world->update({8 + 16 * 20, 40, 8});
    s.world->settle();
    for (const auto& m : s.world->take_meshes())
        EXPECT_LE((m.chunk.x - 20) * (m.chunk.x - 20) + m.chunk.z * m.chunk.z, 1) << "the new view distance";
    auto unloaded = s.world->take_unloaded_chunks();
    EXPECT_EQ(unloaded.size(), meshes.size()) << "every chunk whose mesh was handed out";
    EXPECT_EQ(s.world->get_chunk_at({0, 2, 0}), nullptr);
}

// Solid ground sealed on every side shows no face: it is settled without a mesh.
TEST(Streaming, BuriedChunksNeedNoMesh) {
    Streamed s(5, 2);
    s.world->update({8, 40, 8});
    s.world->settle();
    std::vector<world::Int3> meshed;
    for (const auto& m : s.world->take_meshes()) meshed.push_back(m.chunk);
    auto solid = [&](int x, int y, int z) {
        const world::VoxelDefinition* d = s.world->definition_at({double(x), double(y), double(z)});
        return d && d->render_type == world::RenderType::Opaque;
    };
    int buried = 0;
    for (int cz = -1; cz <= 1; ++cz) {
        for (int cx = -1; cx <= 1; ++cx) {
            bool sealed = true;
            // The scan reaches one voxel past the chunk at the sides and top, -1 and 16, because a
            // neighbour that isn't opaque would expose a face. It starts at y = 0, the lowest
            // layer, and looks at nothing beneath it.
            for (int y = 0; y <= 16 && sealed; ++y)
                for (int z = -1; z <= 16 && sealed; ++z)
                    for (int x = -1; x <= 16 && sealed; ++x) sealed = solid(cx * 16 + x, y, cz * 16 + z);
            if (!sealed) continue;
            ++buried;
            const world::Chunk* c = s.world->get_chunk_at({cx, 0, cz});
            // A chunk without a mesh must still count as finished and not dirty, or it would keep
            // looking like work to be done.
            EXPECT_EQ(c->render_state, world::ChunkRenderState::RenderingComplete);
            EXPECT_FALSE(c->is_dirty);
            EXPECT_EQ(std::count(meshed.begin(), meshed.end(), world::Int3{cx, 0, cz}), 0);
        }
    }
    EXPECT_GT(buried, 0) << "this seed has solid ground under the anchor";
}

TEST(Textures, LayersAreMadeFromRecipes) {
    Streamed s(1, 0);
    const auto& layers = s.world->texture_layers();
    ASSERT_GT(layers.size(), 5u);
    EXPECT_EQ(layers[0].name, "") << "layer 0 is the missing-texture picture";
    const world::VoxelDefinition* grass = s.world->find_definition("Grass");
    EXPECT_EQ(layers[static_cast<size_t>(grass->texture_index[0])].name, "grass_top");
    EXPECT_EQ(layers[static_cast<size_t>(grass->texture_index[2])].name, "grass_side");
    const auto& water = layers[static_cast<size_t>(s.world->find_definition("Water")->texture_index[0])];
    // The fourth byte of the first pixel is its alpha.
    EXPECT_EQ(water.pixels[3], 170) << "water keeps its recipe's alpha";
    EXPECT_EQ(s.world->add_texture("grass_top"), grass->texture_index[0]) << "one layer per name";
}

}  // namespace
