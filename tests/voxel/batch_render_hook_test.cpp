/*
 * Holds the batch form of the render hook to the answers of the voxel-by-voxel form, at two
 * levels. The first test builds random blocks and rules, calls the batch hook directly and
 * compares each answer, read back by answer_of, with the rule evaluation for that voxel. The other
 * two mesh the same world twice, once with the batch hooks and once without, and
 * expect_same_meshes compares the faces byte for byte. Both sides must start from equal state,
 * that is the same seed, positions and Cycle counter, or a difference would say nothing about the
 * hook.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <map>
#include <memory>
#include <random>

#include "platform/world/chunk_face.h"
#include "platform/world/definition.h"
#include "platform/world/hooks.h"
#include "platform/world/library.h"
#include "platform/world/settings.h"
#include "platform/world/types.h"
#include "platform/world/voxel_world.h"
#include "voxel/connected_voxel.h"
#include "voxel/rule_assets.h"
#include "world/world_fixture.h"

namespace {

using Brickwise::ConnectedVoxel;
using Brickwise::ConnectedVoxelConfig;
using world::VoxelDefinition;
using A = Brickwise::ConnectedVoxelConfigAction;
using M = Brickwise::ConnectedVoxelConfigMatch;

// A block is kWide voxels on a side and the cells asked about are the inner kCells, so a border of
// one voxel gives each cell all its 26 neighbours. A row along x fits in one 32-bit word.
constexpr int kWide = 20, kCells = 18;

// The render hook's neighbours after the definition, as offsets: top centre, bottom centre,
// then back, own height and forward rows (left to right) at the voxel's height, above, below.
struct Offset {
    int x, y, z;
};
// The order is that of the neighbour arguments of ResolveVoxelDefinitionForRendering: entry k
// supplies the k-th type passed there, so entries must not be moved.
constexpr Offset kNeighbours[26] = {
    {0, 1, 0},    {0, -1, 0},   {-1, 0, -1},  {0, 0, -1},  {1, 0, -1},  {-1, 0, 0},  {1, 0, 0},
    {-1, 0, 1},   {0, 0, 1},    {1, 0, 1},    {-1, 1, -1}, {0, 1, -1},  {1, 1, -1},  {-1, 1, 0},
    {1, 1, 0},    {-1, 1, 1},   {0, 1, 1},    {1, 1, 1},   {-1, -1, -1}, {0, -1, -1}, {1, -1, -1},
    {-1, -1, 0},  {1, -1, 0},   {-1, -1, 1},  {0, -1, 1},  {1, -1, 1},
};

// Pointers to the 26 conditions of one rule, valid while c lives. Their order is not that of
// kNeighbours and must not be used to pair the two.
std::vector<M*> fields(ConnectedVoxelConfig& c) {
    return {&c.tl, &c.t, &c.tr, &c.l, &c.r, &c.bl, &c.b, &c.br, &c.tc, &c.bc, &c.tl2, &c.t2, &c.tr2,
            &c.l2, &c.r2, &c.bl2, &c.b2, &c.br2, &c.tl0, &c.t0, &c.tr0, &c.l0, &c.r0, &c.bl0, &c.b0, &c.br0};
}

// The answer a batch hook gave for the voxel in `row` at `x`, from its rows: checks that the
// voxel is in at most one of them.
VoxelDefinition* answer_of(const world::RenderBatchAnswers& a, VoxelDefinition* vd, int row, int x) {
    // A voxel found in no plane keeps its own definition, so a hook has to mark only what changes.
    VoxelDefinition* shown = vd;
    int in = 0;
    auto has = [&](uint32_t bits) { return (bits >> x) & 1; };
    if (has(a.none[static_cast<size_t>(row)])) shown = nullptr, ++in;
    if (has(a.each[static_cast<size_t>(row)])) shown = a.one_by_one[static_cast<size_t>(row * kCells + x)], ++in;
    // Only the first choice_count planes count; later ones may hold bits left from an earlier
    // batch. The search goes on after a hit so that a voxel marked twice is noticed.
    for (int k = 0; k < a.choice_count; ++k)
        if (has(a.chosen[static_cast<size_t>(k)][static_cast<size_t>(row)])) shown = a.choices[static_cast<size_t>(k)], ++in;
    EXPECT_LE(in, 1) << "row " << row << " x " << x;
    return shown;
}

// Random blocks and random rule lists with every condition and action (Cycle and Random
// included, values outside the enumerations, and more distinct answers than the table of
// choices holds): the batch hook answers every voxel as the rule evaluation does voxel by
// voxel, in row order, and leaves the Cycle counter where it does.
TEST(BatchRenderHook, AnswersAsVoxelByVoxel) {
    // Outlive the world, which registers them.
    std::vector<std::unique_ptr<VoxelDefinition>> extra;
    world_test::TinyWorld t;
    VoxelDefinition* own = t.glass;
    const int types[] = {0, own->type_index(), t.stone->type_index(), t.water->type_index()};
    // Two real definitions and twice kChoices made-up ones, so one batch can need more distinct
    // answers than the table has room for and must give the rest one by one.
    std::vector<VoxelDefinition*> many = {t.stone, own};
    for (int i = 0; i < 2 * world::RenderBatchAnswers::kChoices; ++i) {
        extra.push_back(std::make_unique<VoxelDefinition>());
        many.push_back(extra.back().get());
    }
    // A fixed seed, so that a failing round comes back on the next run.
    std::mt19937 random(7);
    auto answers = std::make_unique<world::RenderBatchAnswers>();
    for (int round = 0; round < 60; ++round) {
        std::vector<ConnectedVoxelConfig> rules(1 + random() % 6);
        for (ConnectedVoxelConfig& rule : rules) {
            // About one condition in five is set, some five of a rule's 26, which leaves rules
            // loose enough to match now and then in a random block.
            for (M* f : fields(rule))
                if (random() % 5 == 0) *f = static_cast<M>(random() % 6 == 5 ? 42 : 1 + random() % 4);
            rule.action = static_cast<A>(random() % 5);
            rule.replacementVoxelDefinition = random() % 4 ? t.stone : nullptr;
            if (random() % 4) rule.replacementVoxelDefinitionSet = {t.stone, t.water, t.lamp};
            // Every third round draws replacements from the long list, to overflow the table of
            // choices; the other rounds keep to a few definitions.
            if (round % 3 == 2) {
                rule.replacementVoxelDefinition = many[random() % many.size()];
                rule.replacementVoxelDefinitionSet = many;
                std::shuffle(rule.replacementVoxelDefinitionSet.begin(), rule.replacementVoxelDefinitionSet.end(), random);
            }
        }
        ConnectedVoxel batched, single;
        for (ConnectedVoxel* cv : {&batched, &single}) {
            cv->voxelDefinition = own;
            cv->ruleEvent = Brickwise::ConnectedVoxelEvent::WhenRendering;
            cv->config = rules;
            cv->cycleIndex = static_cast<int32_t>(random() % 3);
        }
        // The loop above drew a separate counter for each, so single takes over the start of
        // batched. Only batched is initialised, which sets the hooks on own; single is called
        // directly and needs just the world.
        single.cycleIndex = batched.cycleIndex.load();
        single.env = t.world.get();
        batched.Init(t.world.get());
        ASSERT_TRUE(own->render_batch_hook);

        std::vector<world::TypeIndex> block(kWide * kWide * kWide);
        for (auto& v : block) v = static_cast<world::TypeIndex>(types[random() % 4]);
        std::vector<uint32_t> not_empty(kWide * kWide, 0), own_type(kWide * kWide, 0), cells(kCells * kCells, 0);
        // One bit for each of the 18 * 18 = 324 rows, which takes six 64-bit words.
        std::vector<uint64_t> rows(6, 0);
        // i / kWide is the row and i % kWide the x in it: the voxel at x 3, y 1, z 2 has i = 443,
        // so it is bit 3 of row 22.
        for (int i = 0; i < kWide * kWide * kWide; ++i)
            if (block[static_cast<size_t>(i)]) not_empty[static_cast<size_t>(i / kWide)] |= 1u << (i % kWide);
        for (int i = 0; i < kWide * kWide * kWide; ++i)
            if (block[static_cast<size_t>(i)] == own->type_index()) own_type[static_cast<size_t>(i / kWide)] |= 1u << (i % kWide);
        auto at = [&](int x, int y, int z) { return static_cast<int>(block[static_cast<size_t>((y * kWide + z) * kWide + x)]); };
        for (int y = 0; y < kCells; ++y)
            for (int z = 0; z < kCells; ++z)
                for (int x = 0; x < kCells; ++x)
                    if (at(x + 1, y + 1, z + 1) == own->type_index() && random() % 5) {
                        // Rows of cells count without the border, y first and then z. Row 70 is
                        // bit 6 of word 1. About a fifth of the own voxels are left out, to see
                        // that the hook leaves them alone.
                        const int row = y * kCells + z;
                        cells[static_cast<size_t>(row)] |= 1u << x;
                        rows[static_cast<size_t>(row / 64)] |= uint64_t{1} << (row % 64);
                    }
        // What the rows of the last round left must not be read.
        answers->none.fill(~0u);
        answers->each.fill(~0u);
        for (auto& r : answers->chosen) r.fill(~0u);
        world::RenderBatch batch;
        batch.world = t.world.get();
        // The place of cell 0, 0, 0, not of the border voxel. The single evaluation below is told
        // the same places; cell x 4 is world x -33 in both.
        batch.origin = {-37, 5, 1000 + round};
        batch.types = block.data();
        batch.not_empty = not_empty.data();
        // Given or not: the hook then works the rows out from the types.
        batch.own_type = round % 2 ? own_type.data() : nullptr;
        batch.cells = cells.data();
        batch.rows = rows.data();
        batch.answers = answers.get();
        own->render_batch_hook(batch, own);
        // Checked before the answers are read, because answer_of uses the count as its loop bound
        // over the tables.
        ASSERT_GE(answers->choice_count, 0);
        ASSERT_LE(answers->choice_count, world::RenderBatchAnswers::kChoices);

        int checked = 0;
        // y, z, x is the order of the rows and of the bits in them. The Cycle counter moves on
        // from voxel to voxel, so single has to be asked in this same order.
        for (int y = 0; y < kCells; ++y)
            for (int z = 0; z < kCells; ++z)
                for (int x = 0; x < kCells; ++x) {
                    const int row = y * kCells + z;
                    if (!((cells[static_cast<size_t>(row)] >> x) & 1)) {
                        // Rows without a requested cell still hold the filled-in ones, so only
                        // rows marked in the batch can be checked for stray answers.
                        if (rows[static_cast<size_t>(row / 64)] >> (row % 64) & 1) {
                            EXPECT_EQ(answer_of(*answers, own, row, x), own) << "a voxel not asked for is answered";
                        }
                        continue;
                    }
                    int n[26];
                    // The + 1 steps from cell to block coordinates, over the border.
                    for (int k = 0; k < 26; ++k) n[k] = at(x + 1 + kNeighbours[k].x, y + 1 + kNeighbours[k].y, z + 1 + kNeighbours[k].z);
                    const world::Vector3d p{-37.0 + x, 5.0 + y, 1000.0 + round + z};
                    VoxelDefinition* expected = single.ResolveVoxelDefinitionForRendering(
                        p, own, n[0], n[1], n[2], n[3], n[4], n[5], n[6], n[7], n[8], n[9], n[10], n[11], n[12], n[13],
                        n[14], n[15], n[16], n[17], n[18], n[19], n[20], n[21], n[22], n[23], n[24], n[25]);
                    // Stops at the first mismatch, since the counters may differ from there on and
                    // later voxels would fail for that reason alone.
                    ASSERT_EQ(answer_of(*answers, own, row, x), expected)
                        << "round " << round << " at " << x << ", " << y << ", " << z;
                    ++checked;
                }
        EXPECT_GT(checked, 0);
        // Equal answers are not enough: a counter moved too often or too seldom would show only in
        // the next batch.
        EXPECT_EQ(batched.cycleIndex.load(), single.cycleIndex.load()) << "round " << round;
        // The hooks work on batched, which ends with this round. Clearing them also makes the
        // check after the next Init prove that it set a new hook.
        own->render_hook = nullptr;
        own->render_batch_hook = nullptr;
    }
}

using Meshes = std::map<std::tuple<int, int, int>, std::vector<world::ChunkFace>>;

// The shipped rules, and rules on the ground that hide its surface, show some of it as glass,
// turn buried voxels into others, and draw the rest as any of more definitions than a batch's
// table of choices holds (of each render type among them): meshed
// through the batch hooks and voxel by voxel, the same faces, across chunk borders too.
Meshes mesh_terrain(bool batched) {
    std::vector<std::unique_ptr<VoxelDefinition>> made;   // outlive the library, which registers them
    world::VoxelLibrary library;
    Brickwise::register_rule_asset_types(library);
    EXPECT_TRUE(library.load_folder(std::string(BRICKYARD_ASSETS_DIR) + "/voxels"));
    world::WorldSettings s;
    // Both runs use the same settings, so they generate the same terrain and differ only in the
    // hooks.
    s.seed = 5;
    s.view_distance = 2;
    s.worker_threads = 2;
    world::VoxelWorld w(library, s);
    std::vector<std::unique_ptr<ConnectedVoxel>> rules;
    std::vector<VoxelDefinition*> any_of;
    for (world::RenderType type : {world::RenderType::Opaque, world::RenderType::Cutout, world::RenderType::Transparent,
                                   world::RenderType::Custom, world::RenderType::Empty}) {
        made.push_back(std::make_unique<VoxelDefinition>());
        made.back()->render_type = type;
        any_of.push_back(made.back().get());
    }
    for (const auto& d : library.definitions()) any_of.push_back(d.get());
    // Without more definitions than kChoices the mixed rule below could not overflow the table.
    EXPECT_GT(any_of.size(), static_cast<size_t>(world::RenderBatchAnswers::kChoices));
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
        // The set includes the voxel's own definition, so part of the surface stays as it was.
        glass.replacementVoxelDefinitionSet = {w.find_definition("Glass"), cv->voxelDefinition};
        buried.tc = M::NotEmpty;
        buried.b0 = M::Equals;
        buried.action = A::Replace;
        buried.replacementVoxelDefinition = w.find_definition("Brick");
        ConnectedVoxelConfig mixed;
        mixed.tc = M::NotEmpty;
        mixed.action = A::Random;
        mixed.replacementVoxelDefinitionSet = any_of;
        cv->config = std::vector<ConnectedVoxelConfig>{hidden, glass, buried, mixed};
        cv->Init(&w);
        // Moving the pointer leaves the rule object where it is, so what Init registered still
        // finds it; the vector keeps it alive while the world meshes.
        rules.push_back(std::move(cv));
    }
    bool any = false;
    for (const auto& d : library.definitions()) {
        // Read before the hook is cleared, so the expectation below holds in both runs. The
        // clearing must come before update(), or chunks could be meshed through the batch hook in
        // the single run.
        any |= static_cast<bool>(d->render_batch_hook);
        if (!batched) d->render_batch_hook = nullptr;
    }
    EXPECT_TRUE(any) << "the shipped rules have a batch hook";
    w.update({8, 40, 8});
    w.settle();
    Meshes out;
    // Keyed by chunk position, so the order in which the workers finish does not matter to the
    // comparison.
    for (auto& m : w.take_meshes()) out[{m.chunk.x, m.chunk.y, m.chunk.z}] = std::move(m.mesh.faces);
    return out;
}


// A hand-written batch hook that gives every form of answer: none, the voxel itself (as a
// choice too), registered definitions of each occupancy, one no world registered, and
// definitions one by one. The mesher draws it as the same hook asked voxel by voxel, on a slab
// across chunk borders.
Meshes mesh_answer_forms(bool batched) {
    VoxelDefinition stray;   // registered by no world
    stray.name = "Stray";
    world_test::TinyWorld t;
    VoxelDefinition* stone = t.stone;
    // The answer depends on the position alone, through a hash, so both hooks agree on a voxel
    // however often and in whatever order they are asked.
    auto shown = [&](world::Vector3d p) -> VoxelDefinition* {
        const uint32_t h = static_cast<uint32_t>(static_cast<int>(p.x)) * 73856093u ^ static_cast<uint32_t>(static_cast<int>(p.y)) * 19349663u ^
                           static_cast<uint32_t>(static_cast<int>(p.z)) * 83492791u;
        VoxelDefinition* const forms[] = {nullptr, stone, t.glass, t.water, &stray, t.lamp, stone, stone};
        return forms[(h >> 3) % 8];
    };
    stone->render_hook = [&](const world::VoxelWorld&, world::Vector3d p, VoxelDefinition*, auto...) { return shown(p); };
    if (batched) {
        stone->render_batch_hook = [&](const world::RenderBatch& b, VoxelDefinition* vd) {
            world::RenderBatchAnswers& a = *b.answers;
            // The lamp is left out of the table, so it can only be given one by one. Entry 1 is
            // the voxel itself, which may be given as a choice or by setting no bit.
            a.choice_count = 4;
            a.choices = {};
            a.choices[0] = t.glass;
            a.choices[1] = vd;
            a.choices[2] = &stray;
            a.choices[3] = t.water;
            for (int row = 0; row < kCells * kCells; ++row) {
                if (!(b.rows[row / 64] >> (row % 64) & 1)) continue;
                // The tables may hold bits of an earlier batch, so a row is cleared in all its
                // planes before its first answer is set. Rows not asked for are left as they are.
                a.none[static_cast<size_t>(row)] = a.each[static_cast<size_t>(row)] = 0;
                for (auto& plane : a.chosen) plane[static_cast<size_t>(row)] = 0;
                // bits & (bits - 1) drops the lowest set bit: 10100 in binary gives x 2, then x 4.
                for (uint32_t bits = b.cells[row]; bits; bits &= bits - 1) {
                    const int x = std::countr_zero(bits);
                    // Row 40 is y 2 and z 4, as 40 = 2 * 18 + 4.
                    VoxelDefinition* d = shown({static_cast<double>(b.origin.x + x), static_cast<double>(b.origin.y + row / kCells),
                                                static_cast<double>(b.origin.z + row % kCells)});
                    int k = 0;
                    while (k < a.choice_count && a.choices[static_cast<size_t>(k)] != d) ++k;
                    // A null answer is in no table entry, so it is handled first. Of the answers
                    // in the table about two thirds go out as choices and the rest one by one, so
                    // the same definition reaches the mesher both ways; the voxel itself is then
                    // left without a bit.
                    if (!d) a.none[static_cast<size_t>(row)] |= 1u << x;
                    else if (k < a.choice_count && (x + row) % 3) a.chosen[static_cast<size_t>(k)][static_cast<size_t>(row)] |= 1u << x;
                    else if (d != vd) {
                        a.each[static_cast<size_t>(row)] |= 1u << x;
                        a.one_by_one[static_cast<size_t>(row * kCells + x)] = d;
                    }
                }
            }
        };
    }
    for (int x = 8; x < 24; ++x)
        for (int z = 10; z < 40; ++z)
            for (int y = 14; y < 19; ++y) t.place(x, y, z, stone);
    t.world->update({16, 16, 16});
    t.world->settle();
    Meshes out;
    for (auto& m : t.world->take_meshes()) out[{m.chunk.x, m.chunk.y, m.chunk.z}] = std::move(m.mesh.faces);
    // Both hooks hold references to locals of this function, so they are taken off before those
    // go.
    stone->render_hook = nullptr;
    stone->render_batch_hook = nullptr;
    return out;
}

void expect_same_meshes(const Meshes& batched, const Meshes& single) {
    ASSERT_EQ(batched.size(), single.size());
    for (const auto& [key, faces] : batched) {
        // at() throws when a chunk is missing from the other run, which fails the test.
        const auto& other = single.at(key);
        ASSERT_EQ(faces.size(), other.size());
        // A byte comparison also demands the same order of faces; the sizes were checked equal
        // first, so neither buffer is read past its end.
        EXPECT_EQ(std::memcmp(faces.data(), other.data(), faces.size() * sizeof(world::ChunkFace)), 0);
    }
}

TEST(BatchRenderHook, MeshesAsVoxelByVoxel) { expect_same_meshes(mesh_terrain(true), mesh_terrain(false)); }

TEST(BatchRenderHook, MesherDrawsEveryFormOfAnswer) {
    const Meshes batched = mesh_answer_forms(true), single = mesh_answer_forms(false);
    // Guards against two empty or nearly empty results, which would compare equal and prove
    // nothing.
    EXPECT_GE(batched.size(), 4u);
    expect_same_meshes(batched, single);
}

}  // namespace
