#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <set>

#include "platform/world/chunk.h"
#include "platform/world/chunk_face.h"
#include "platform/world/definition.h"
#include "platform/world/hooks.h"
#include "platform/world/library.h"
#include "platform/world/settings.h"
#include "platform/world/types.h"
#include "platform/world/voxel_world.h"
#include "voxel/texture_variations.h"
#include "world/mesh.h"

namespace {

using Brickwise::TextureVariations;
using world::ChunkFace;
using world::FaceDirection;
using world::VoxelDefinition;

world::VoxelDefinition* add(world::VoxelLibrary& library, const char* name, world::RenderType type) {
    auto d = std::make_unique<VoxelDefinition>();
    d->name = name;
    d->render_type = type;
    d->opacity = type == world::RenderType::Opaque ? 15 : 0;
    d->set_all_textures(name);
    return library.add_definition(std::move(d));
}

std::unique_ptr<world::VoxelWorld> empty_world(world::VoxelLibrary& library, uint32_t seed) {
    world::WorldSettings s;
    s.terrain = world::TerrainKind::Empty;
    s.seed = seed;
    s.worker_threads = 2;
    s.height_chunks = 4;
    return std::make_unique<world::VoxelWorld>(library, s);
}

std::unique_ptr<TextureVariations> variations(VoxelDefinition* d, std::vector<float> weights,
                                              TextureVariations::Side side = TextureVariations::Side::AnySide, int first_layer = 200) {
    auto tv = std::make_unique<TextureVariations>();
    tv->voxelDefinition = d;
    tv->side = side;
    tv->config.emplace();
    for (size_t i = 0; i < weights.size(); ++i) {
        Brickwise::TextureVariationConfig c;
        c.probability = weights[i];
        c.textureIndex = first_layer + 7 * static_cast<int>(i);
        tv->config->push_back(c);
    }
    tv->Init();
    return tv;
}

// The batch form takes a voxel's percentile by an integer multiply: the same as the world's
// floating-point scaling for every value the hash gives.
TEST(BatchTextureHook, IntegerPercentileEqualsTheWorldsScaling) {
    for (uint32_t bits = 0; bits < (1u << 24); ++bits) {
        const float v = static_cast<float>(bits) * (1.0f / 16777216.0f);
        if (world::VoxelWorld::percentile_of_bits(bits) != world::VoxelWorld::scale_random(0, 100, v)) FAIL() << "bits " << bits;
    }
}

// Runs of faces at random places of chunks near and far from the origin, on both sides of it,
// for several seeds and tables: the batch writes each face's layer as the per-face hook answers
// it, and nothing else.
TEST(BatchTextureHook, AnswersWhatTheHookAnswersForEachFace) {
    world::VoxelLibrary library;
    VoxelDefinition* stone = add(library, "Stone", world::RenderType::Opaque);
    std::vector<std::unique_ptr<world::VoxelWorld>> worlds;
    for (uint32_t seed : {0u, 1u, 1234u, 0x51A7E5EDu, 0xFFFFFFFFu}) worlds.push_back(empty_world(library, seed));
    struct Table {
        std::vector<float> weights;
        bool shortened = false;   // the list lost its last variation after the table was built
    };
    const Table tables[] = {{{0.7f, 0.2f, 0.1f}}, {{1, 1, 1, 1}}, {{1, 0.001f, 1.2f}}, {{1, 0, 0, 0, 0, 0, 1}}, {{1, 1, 1}, true}};
    std::mt19937 random(7);
    const int32_t kFar = (1 << 27) - 1;   // chunk coordinates, so voxels reach +-2^31
    for (const Table& table : tables) {
        auto tv = variations(stone, table.weights);
        if (table.shortened) tv->config->pop_back();
        for (const auto& w : worlds) {
            for (int f = 0; f < world::kFaceCount; ++f) {
                for (int32_t scale : {4, 100000, kFar}) {
                    std::uniform_int_distribution<int32_t> chunk(-scale, scale), cell(0, 15), layer(0, 999);
                    world::TextureBatch batch;
                    batch.world = w.get();
                    batch.origin = {16 * chunk(random), 16 * chunk(random), 16 * chunk(random)};
                    batch.direction = static_cast<FaceDirection>(f);
                    std::vector<ChunkFace> faces(300);
                    for (ChunkFace& face : faces) {
                        face.position = static_cast<uint16_t>(cell(random) | cell(random) << 4 | cell(random) << 8 | cell(random) << 12);
                        face.layer = static_cast<uint16_t>(layer(random));
                        face.face = static_cast<uint8_t>(f | (random() & 8));
                        face.ao = static_cast<uint8_t>(random());
                        face.light = {1, 2, 3, 4};
                        face.tint = {9, 8, 7, 6};
                    }
                    const std::vector<ChunkFace> before = faces;
                    batch.faces = faces.data();
                    batch.count = faces.size();
                    stone->texture_batch_hooks[static_cast<size_t>(f)](batch);
                    for (size_t i = 0; i < faces.size(); ++i) {
                        const ChunkFace& b = before[i];
                        const world::Vector3d p{double(batch.origin.x + b.x()), double(batch.origin.y + b.y()), double(batch.origin.z + b.z())};
                        const int expected = stone->texture_hooks[static_cast<size_t>(f)](*w, b.layer, p, 0);
                        ASSERT_EQ(faces[i].layer, static_cast<uint16_t>(expected))
                            << "seed " << w->seed() << " at " << p.x << ", " << p.y << ", " << p.z;
                        ChunkFace rest = faces[i];
                        rest.layer = b.layer;
                        ASSERT_EQ(std::memcmp(&rest, &b, sizeof b), 0) << "only the layer changes";
                    }
                }
            }
        }
    }
}

struct Drawn {
    std::map<std::tuple<int, int, int>, std::vector<ChunkFace>> faces;
    std::set<int> layers;
};

Drawn take(world::VoxelWorld& w) {
    w.settle();
    Drawn d;
    for (auto& m : w.take_meshes()) {
        if (m.mesh.faces.empty()) continue;
        for (const ChunkFace& f : m.mesh.faces) d.layers.insert(f.layer);
        d.faces[{m.chunk.x, m.chunk.y, m.chunk.z}] = std::move(m.mesh.faces);
    }
    return d;
}

bool same(const Drawn& a, const Drawn& b) {
    if (a.faces.size() != b.faces.size()) return false;
    for (const auto& [key, v] : a.faces) {
        auto it = b.faces.find(key);
        if (it == b.faces.end() || it->second.size() != v.size()) return false;
        if (std::memcmp(v.data(), it->second.data(), v.size() * sizeof(ChunkFace)) != 0) return false;
    }
    return true;
}

// Two worlds with different seeds on one library, with definitions hooked every way: batch on
// every face, on one side, on two sides by two assets, per-face only, and drawn as another
// definition by a render hook (whose hooks then choose), mixed in the same runs. Each world's meshes are byte for byte those of the per-face hooks alone, and each world
// keeps its own variations.
TEST(BatchTextureHook, MeshesAsThePerFaceHooksDoInEachWorld) {
    using S = TextureVariations::Side;
    world::VoxelLibrary library;
    VoxelDefinition* stone = add(library, "Stone", world::RenderType::Opaque);
    VoxelDefinition* brick = add(library, "Brick", world::RenderType::Opaque);
    VoxelDefinition* leaves = add(library, "Leaves", world::RenderType::Cutout);
    VoxelDefinition* lamp = add(library, "Lamp", world::RenderType::Opaque);
    // Only ever drawn, and by no world registered: the mesher keeps it by pointer.
    VoxelDefinition moss_definition;
    moss_definition.name = "Moss";
    VoxelDefinition* moss = &moss_definition;
    std::vector<std::unique_ptr<world::VoxelWorld>> worlds;
    worlds.push_back(empty_world(library, 5));
    worlds.push_back(empty_world(library, 6));
    // Stone's left and right faces come one after the other in the mesh: a run must not
    // carry one side's faces into the other side's hook.
    auto stone_left = variations(stone, {0.5f, 0.3f, 0.2f}, S::Left, 200);
    auto stone_right = variations(stone, {1, 1}, S::Right, 300);
    auto brick_any = variations(brick, {1, 1, 1}, S::AnySide, 400);
    auto lamp_top = variations(lamp, {1, 2}, S::Top, 500);
    auto moss_any = variations(moss, {1, 1}, S::AnySide, 700);
    leaves->texture_hooks[static_cast<size_t>(FaceDirection::Top)] = [](const world::VoxelWorld& w, int, world::Vector3d p, int) {
        return 600 + w.get_random_int(0, 4, p);
    };
    // Every third leaf is drawn as moss: its faces take moss's hooks.
    leaves->render_hook = [moss](const world::VoxelWorld&, world::Vector3d p, VoxelDefinition* vd, auto...) {
        return static_cast<int>(p.x + p.z) % 3 == 0 ? moss : vd;
    };
    for (auto& w : worlds) {
        for (int x = -3; x < 21; ++x)
            for (int z = -2; z < 19; ++z)
                for (int y = 2; y < 5; ++y) {
                    const int pick = (x * 7 + z * 3 + y * 5) % 11;
                    VoxelDefinition* d = pick < 7 ? stone : pick < 9 ? brick : pick < 10 ? leaves : lamp;
                    if ((x + z + y) % 4 != 0) w->place_voxel({double(x), double(y), double(z)}, d, {}, {0, false, false});
                }
    }
    std::vector<Drawn> batched;
    for (auto& w : worlds) batched.push_back(take(*w));
    for (VoxelDefinition* d : {stone, brick, lamp, moss})
        for (auto& h : d->texture_batch_hooks) h = nullptr;
    for (size_t i = 0; i < worlds.size(); ++i) {
        for (int cx = -1; cx <= 1; ++cx)
            for (int cz = -1; cz <= 1; ++cz)
                if (world::Chunk* c = worlds[i]->get_chunk_at({cx, 0, cz})) worlds[i]->redraw_chunk(c);
        const Drawn per_face = take(*worlds[i]);
        EXPECT_EQ(per_face.faces.size(), 9u);
        EXPECT_TRUE(same(per_face, batched[i])) << "seed " << worlds[i]->seed();
    }
    for (int layer : {200, 207, 214, 300, 307, 400, 407, 414, 500, 507, 600, 603, 700, 707}) EXPECT_TRUE(batched[0].layers.count(layer)) << layer;
    EXPECT_FALSE(same(batched[0], batched[1])) << "each world draws its own seed's variations";
}

}  // namespace
