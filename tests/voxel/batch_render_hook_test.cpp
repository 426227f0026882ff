#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <random>

#include "voxel/connected_voxel.h"
#include "voxel/rule_assets.h"
#include "world/world_fixture.h"

namespace {

using Brickwise::ConnectedVoxel;
using Brickwise::ConnectedVoxelConfig;
using world::VoxelDefinition;
using A = Brickwise::ConnectedVoxelConfigAction;
using M = Brickwise::ConnectedVoxelConfigMatch;

constexpr int kWide = 20, kCells = 18;

// The render hook's neighbours after the definition, as offsets: top centre, bottom centre,
// then back, own height and forward rows (left to right) at the voxel's height, above, below.
struct Offset {
    int x, y, z;
};
constexpr Offset kNeighbours[26] = {
    {0, 1, 0},    {0, -1, 0},   {-1, 0, -1},  {0, 0, -1},  {1, 0, -1},  {-1, 0, 0},  {1, 0, 0},
    {-1, 0, 1},   {0, 0, 1},    {1, 0, 1},    {-1, 1, -1}, {0, 1, -1},  {1, 1, -1},  {-1, 1, 0},
    {1, 1, 0},    {-1, 1, 1},   {0, 1, 1},    {1, 1, 1},   {-1, -1, -1}, {0, -1, -1}, {1, -1, -1},
    {-1, -1, 0},  {1, -1, 0},   {-1, -1, 1},  {0, -1, 1},  {1, -1, 1},
};

std::vector<M*> fields(ConnectedVoxelConfig& c) {
    return {&c.tl, &c.t, &c.tr, &c.l, &c.r, &c.bl, &c.b, &c.br, &c.tc, &c.bc, &c.tl2, &c.t2, &c.tr2,
            &c.l2, &c.r2, &c.bl2, &c.b2, &c.br2, &c.tl0, &c.t0, &c.tr0, &c.l0, &c.r0, &c.bl0, &c.b0, &c.br0};
}

// Random blocks and random rule lists with every condition and action (Cycle and Random
// included, and values outside the enumerations): the batch hook answers every voxel as the
// rule evaluation does voxel by voxel, in row order, and leaves the Cycle counter where it does.
TEST(BatchRenderHook, AnswersAsVoxelByVoxel) {
    world_test::TinyWorld t;
    VoxelDefinition* own = t.glass;
    const int types[] = {0, own->type_index(), t.stone->type_index(), t.water->type_index()};
    std::mt19937 random(7);
    for (int round = 0; round < 40; ++round) {
        std::vector<ConnectedVoxelConfig> rules(1 + random() % 6);
        for (ConnectedVoxelConfig& rule : rules) {
            for (M* f : fields(rule))
                if (random() % 5 == 0) *f = static_cast<M>(random() % 6 == 5 ? 42 : 1 + random() % 4);
            rule.action = static_cast<A>(random() % 5);
            rule.replacementVoxelDefinition = random() % 4 ? t.stone : nullptr;
            if (random() % 4) rule.replacementVoxelDefinitionSet = {t.stone, t.water, t.lamp};
        }
        ConnectedVoxel batched, single;
        for (ConnectedVoxel* cv : {&batched, &single}) {
            cv->voxelDefinition = own;
            cv->ruleEvent = Brickwise::ConnectedVoxelEvent::WhenRendering;
            cv->config = rules;
            cv->cycleIndex = static_cast<int32_t>(random() % 3);
        }
        single.cycleIndex = batched.cycleIndex.load();
        single.env = t.world.get();
        batched.Init(t.world.get());
        ASSERT_TRUE(own->render_batch_hook);

        std::vector<world::TypeIndex> block(kWide * kWide * kWide);
        for (auto& v : block) v = static_cast<world::TypeIndex>(types[random() % 4]);
        std::vector<uint32_t> not_empty(kWide * kWide, 0), cells(kCells * kCells, 0);
        for (int i = 0; i < kWide * kWide * kWide; ++i)
            if (block[static_cast<size_t>(i)]) not_empty[static_cast<size_t>(i / kWide)] |= 1u << (i % kWide);
        auto at = [&](int x, int y, int z) { return static_cast<int>(block[static_cast<size_t>((y * kWide + z) * kWide + x)]); };
        for (int y = 0; y < kCells; ++y)
            for (int z = 0; z < kCells; ++z)
                for (int x = 0; x < kCells; ++x)
                    if (at(x + 1, y + 1, z + 1) == own->type_index() && random() % 5)
                        cells[static_cast<size_t>(y * kCells + z)] |= 1u << x;
        std::vector<VoxelDefinition*> answers(kCells * kCells * kCells, nullptr);
        world::RenderBatch batch;
        batch.world = t.world.get();
        batch.origin = {-37, 5, 1000 + round};
        batch.types = block.data();
        batch.not_empty = not_empty.data();
        batch.cells = cells.data();
        batch.answers = answers.data();
        own->render_batch_hook(batch, own);

        int checked = 0;
        for (int y = 0; y < kCells; ++y)
            for (int z = 0; z < kCells; ++z)
                for (int x = 0; x < kCells; ++x) {
                    if (!((cells[static_cast<size_t>(y * kCells + z)] >> x) & 1)) continue;
                    int n[26];
                    for (int k = 0; k < 26; ++k) n[k] = at(x + 1 + kNeighbours[k].x, y + 1 + kNeighbours[k].y, z + 1 + kNeighbours[k].z);
                    const world::Vector3d p{-37.0 + x, 5.0 + y, 1000.0 + round + z};
                    VoxelDefinition* expected = single.ResolveVoxelDefinitionForRendering(
                        p, own, n[0], n[1], n[2], n[3], n[4], n[5], n[6], n[7], n[8], n[9], n[10], n[11], n[12], n[13],
                        n[14], n[15], n[16], n[17], n[18], n[19], n[20], n[21], n[22], n[23], n[24], n[25]);
                    ASSERT_EQ(answers[static_cast<size_t>((y * kCells + z) * kCells + x)], expected)
                        << "round " << round << " at " << x << ", " << y << ", " << z;
                    ++checked;
                }
        EXPECT_GT(checked, 0);
        EXPECT_EQ(batched.cycleIndex.load(), single.cycleIndex.load()) << "round " << round;
        own->render_hook = nullptr;
        own->render_batch_hook = nullptr;
    }
}

using Meshes = std::map<std::tuple<int, int, int>, std::vector<world::ChunkFace>>;

// The shipped rules, and rules on the ground that hide its surface, show some of it as glass
// and turn buried voxels into others: meshed through the batch hooks and voxel by voxel, the
// same faces, across chunk borders too.
Meshes mesh_terrain(bool batched) {
    world::VoxelLibrary library;
    Brickwise::register_rule_asset_types(library);
    EXPECT_TRUE(library.load_folder(std::string(BRICKYARD_ASSETS_DIR) + "/voxels"));
    world::WorldSettings s;
    s.seed = 5;
    s.view_distance = 2;
    s.worker_threads = 2;
    world::VoxelWorld w(library, s);
    std::vector<std::unique_ptr<ConnectedVoxel>> rules;
    for (const char* name : {"Stone", "Dirt", "Sand"}) {
        auto cv = std::make_unique<ConnectedVoxel>();
        cv->voxelDefinition = w.find_definition(name);
        cv->ruleEvent = Brickwise::ConnectedVoxelEvent::WhenRendering;
        ConnectedVoxelConfig hidden, glass, buried;
        hidden.tc = M::Empty;
        hidden.l = M::NotEquals;
        hidden.action = A::Nothing;
        glass.tc = M::Empty;
        glass.action = A::Random;
        glass.replacementVoxelDefinitionSet = {w.find_definition("Glass"), cv->voxelDefinition};
        buried.tc = M::NotEmpty;
        buried.b0 = M::Equals;
        buried.action = A::Replace;
        buried.replacementVoxelDefinition = w.find_definition("Brick");
        cv->config = std::vector<ConnectedVoxelConfig>{hidden, glass, buried};
        cv->Init(&w);
        rules.push_back(std::move(cv));
    }
    bool any = false;
    for (const auto& d : library.definitions()) {
        any |= static_cast<bool>(d->render_batch_hook);
        if (!batched) d->render_batch_hook = nullptr;
    }
    EXPECT_TRUE(any) << "the shipped rules have a batch hook";
    w.update({8, 40, 8});
    w.settle();
    Meshes out;
    for (auto& m : w.take_meshes()) out[{m.chunk.x, m.chunk.y, m.chunk.z}] = std::move(m.mesh.faces);
    return out;
}

TEST(BatchRenderHook, MeshesAsVoxelByVoxel) {
    const Meshes batched = mesh_terrain(true), single = mesh_terrain(false);
    ASSERT_EQ(batched.size(), single.size());
    for (const auto& [key, faces] : batched) {
        const auto& other = single.at(key);
        ASSERT_EQ(faces.size(), other.size());
        EXPECT_EQ(std::memcmp(faces.data(), other.data(), faces.size() * sizeof(world::ChunkFace)), 0);
    }
}

}  // namespace
