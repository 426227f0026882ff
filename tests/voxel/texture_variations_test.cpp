/*
 * Follows texture variations from weights to drawn faces. ComputeMatchesMatrix turns the weights
 * into a table of 100 variation numbers, and ResolveTexture looks up that table with the world's
 * random value for a position, so the table must be built first. Init builds the table and hooks
 * the chosen faces of the definition. Most tests use made-up texture indices; the last loads real
 * assets and lets the world assign them.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/world/definition.h"
#include "platform/world/library.h"
#include "platform/world/settings.h"
#include "platform/world/types.h"
#include "platform/world/voxel_world.h"
#include "voxel/rule_assets.h"
#include "voxel/texture_variations.h"
#include "world/world_fixture.h"

using Brickwise::TextureVariations;
using world::FaceDirection;

namespace {

// The definition may stay null for tests that never call Init. Texture indices start at 100, so a
// result of 102 can only mean variation 2, not a bucket or the default index.
TextureVariations with_weights(std::vector<float> weights, world::VoxelDefinition* d = nullptr) {
    TextureVariations tv;
    tv.voxelDefinition = d;
    // Makes the list present but empty, so no weights at all is still a valid configuration.
    tv.config.emplace();
    for (size_t i = 0; i < weights.size(); ++i) {
        Brickwise::TextureVariationConfig c;
        c.probability = weights[i];
        c.texture = "t" + std::to_string(i);
        c.textureIndex = 100 + static_cast<int>(i);
        tv.config->push_back(c);
    }
    return tv;
}

// Which variation each percentile bucket picks, as runs: {variation, first bucket, last bucket}.
TEST(TextureVariations, TableSplitsPercentilesByWeight) {
    struct Run {
        int variation, first, last;
    };
    struct Case {
        std::vector<float> weights;
        std::vector<Run> runs;
    };
    // Weights are divided by their sum: {3, 1} gives the first variation 0.75, buckets 0 to 74. In
    // the last row the sum is 2.201, so the middle share runs from about 0.4543 to 0.4548; neither
    // 0.45 nor 0.46 falls inside, and it gets no bucket.
    const Case cases[] = {
        {{1, 1, 1, 1}, {{0, 0, 24}, {1, 25, 49}, {2, 50, 74}, {3, 75, 99}}},
        {{3, 1}, {{0, 0, 74}, {1, 75, 99}}},
        {{0.5f, 0, 0.5f}, {{0, 0, 49}, {2, 50, 99}}},   // weight 0: an empty share
        {{1, 0.001f, 1.2f}, {{0, 0, 45}, {2, 46, 99}}},   // a share that falls between two percentiles
    };
    for (const Case& c : cases) {
        TextureVariations tv = with_weights(c.weights);
        tv.ComputeMatchesMatrix();
        ASSERT_TRUE(tv.results);
        ASSERT_EQ(tv.results->size(), 100u);
        for (const Run& r : c.runs)
            for (int i = r.first; i <= r.last; ++i) EXPECT_EQ((*tv.results)[static_cast<size_t>(i)], r.variation) << "bucket " << i;
        // The shares together span 0 to 1; the end is a sum of rounded floats, hence the
        // tolerance.
        EXPECT_FLOAT_EQ(tv.config->front().probStart, 0.0f);
        EXPECT_NEAR(tv.config->back().probEnd, 1.0f, 1e-6);
    }
}

TEST(TextureVariations, WeightsAddingToNothingKeepTheOldTable) {
    TextureVariations tv = with_weights({3, 1});
    tv.ComputeMatchesMatrix();
    // A copy, not a reference, so it still holds the 3 to 1 split if OnValidate changes the table.
    const auto before = *tv.results;
    for (auto& c : *tv.config) c.probability = 0;
    tv.OnValidate();
    EXPECT_EQ(*tv.results, before);
    TextureVariations empty = with_weights({});
    empty.ComputeMatchesMatrix();
    // With no earlier table to keep, the result stays unset.
    EXPECT_FALSE(empty.results);
}

TEST(TextureVariations, ResolveTextureIsAStableTableLookup) {
    world_test::TinyWorld t;
    TextureVariations tv = with_weights({1, 1, 1, 1});
    tv.ComputeMatchesMatrix();
    for (double x = 0; x < 200; ++x) {
        const world::Vector3d p{x, 7, -3};
        // The same position gives the same number on each call, which lets the test predict the
        // choice. With four equal weights each variation has 25 buckets: bucket 60 is variation 2,
        // so iteration 0 gives 102, iteration 1 gives 103 and iteration -1 gives 101.
        const int bucket = t.world->get_random_int(0, 100, p);
        const int expected = 100 + bucket / 25;
        EXPECT_EQ(tv.ResolveTexture(5, p, 0), expected) << "the default index takes no part";
        EXPECT_EQ(tv.ResolveTexture(5, p, 4), expected) << "iteration = count wraps to 0";
        EXPECT_EQ(tv.ResolveTexture(5, p, 1), 100 + (bucket / 25 + 1) % 4);
        EXPECT_EQ(tv.ResolveTexture(5, p, -1), 100 + (bucket / 25 + 3) % 4) << "a negative iteration wraps too";
        // Added as long long, since the sum can pass the largest int. 2147483647 leaves 3 when
        // divided by 4, so bucket 60 gives (2 + 3) % 4 = 1, texture 101.
        EXPECT_EQ(tv.ResolveTexture(5, p, 2147483647), 100 + static_cast<int>((bucket / 25 + 2147483647ll) % 4));
    }
}

TEST(TextureVariations, InitHooksTheSelectedFaces) {
    using S = TextureVariations::Side;
    struct Case {
        S side;
        std::vector<FaceDirection> hooked;
    };
    const Case cases[] = {
        {S::AnySide, {FaceDirection::Top, FaceDirection::Bottom, FaceDirection::Back, FaceDirection::Forward, FaceDirection::Left, FaceDirection::Right}},
        {S::Left, {FaceDirection::Left}},
        {S::Forward, {FaceDirection::Forward}},
        {S::Top, {FaceDirection::Top}},
    };
    for (const Case& c : cases) {
        // A new world for each case, because hooks stay on the definition and would carry over.
        world_test::TinyWorld t;
        TextureVariations tv = with_weights({1, 1}, t.stone);
        tv.side = c.side;
        tv.Init();
        // Walks all faces, so a hook on a face that was not selected fails too.
        for (int f = 0; f < world::kFaceCount; ++f) {
            const bool expected = std::find(c.hooked.begin(), c.hooked.end(), static_cast<FaceDirection>(f)) != c.hooked.end();
            EXPECT_EQ(static_cast<bool>(t.stone->texture_hooks[static_cast<size_t>(f)]), expected) << "side " << static_cast<int>(c.side) << " face " << f;
        }
    }
    world_test::TinyWorld t;
    TextureVariations zero = with_weights({0, 0}, t.stone);
    zero.Init();
    for (const auto& h : t.stone->texture_hooks) EXPECT_FALSE(h) << "no table was built: the faces keep their own textures";
}

// Loading a world attaches the asset, adds its textures to the array, writes their indices,
// calls Init, and the mesher then draws the variations.
TEST(TextureVariations, WorldLoadFillsTextureIndicesAndMeshesThem) {
    world::VoxelLibrary library;
    Brickwise::register_rule_asset_types(library);
    ASSERT_TRUE(library.load_folder(std::string(BRICKYARD_ASSETS_DIR) + "/voxels"));
    world::WorldSettings s;
    s.terrain = world::TerrainKind::Empty;
    s.worker_threads = 2;
    // Constructing the world writes the texture indices, so they are read only after this line.
    world::VoxelWorld w(library, s);
    const TextureVariations* stone = nullptr;
    for (const auto& a : library.texture_variation_assets()) {
        // The library's list holds a base type; the cast gives null for an asset of another kind.
        auto* tv = dynamic_cast<const TextureVariations*>(a.get());
        if (tv && tv->voxelDefinition->name == "Stone") stone = tv;
    }
    ASSERT_NE(stone, nullptr);
    std::set<int> variation_layers;
    for (const auto& v : *stone->config) {
        EXPECT_EQ(w.texture_layers()[static_cast<size_t>(v.textureIndex)].name, v.texture);
        EXPECT_EQ(w.texture_layers()[static_cast<size_t>(v.textureIndex)].normal_map, v.normalMap);
        variation_layers.insert(v.textureIndex);
    }
    world::VoxelDefinition* def = w.find_definition("Stone");
    // A step of 2 leaves a gap between neighbours, so no stone hides another's face.
    for (int x = 0; x < 40; x += 2) w.place_voxel({double(x), 5, 5}, def, {}, {0, false, false});
    w.settle();
    std::set<int> seen;
    for (const auto& m : w.take_meshes())
        for (const auto& f : m.mesh.faces) seen.insert(f.layer);
    // Equality checks both directions: each variation turns up at least once, and the definition's
    // own texture does not appear unless it is one of them.
    EXPECT_EQ(seen, variation_layers) << "20 stones show the three variations, nothing else";
}

}  // namespace
