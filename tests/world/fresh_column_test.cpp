// A fresh column comes out of the fast generator and light exactly as the plain ones make it: the
// voxels, sky floors and occupancy rows of generation against a straightforward generator
// written from the terrain's rules, and the light of streamed worlds against digests taken
// before light and generation were made faster.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/world/chunk.h"
#include "platform/world/library.h"
#include "platform/world/settings.h"
#include "platform/world/voxel_world.h"
#include "world/noise.h"
#include "world/terrain.h"
#include "world/world_internals.h"

namespace {

using world::Chunk;
using world::Column;
using world::TerrainParams;
using world::Voxel;
using world::WorldInternals;

// The terrain's rules one voxel at a time: soil over stone down to the bedrock, water up to the
// sea, trees of one cell in seven, sunlight from the top down to the first voxel with opacity.
std::unique_ptr<Column> reference_column(const TerrainParams& p, int32_t cx, int32_t cz) {
    // Generation is written here a second time, slowly and plainly, so it must not borrow the fast
    // generator's shortcuts; what it shares with it is the height function, the hash and
    // rebuild_rows.
    auto column = std::make_unique<Column>();
    column->cx = cx;
    column->cz = cz;
    const int height = p.height_chunks * 16;
    for (int cy = 0; cy < p.height_chunks; ++cy) {
        auto chunk = std::make_unique<Chunk>();
        chunk->coord = {cx, cy, cz};
        chunk->position = {cx * 16.0 + 8, cy * 16.0 + 8, cz * 16.0 + 8};
        column->chunks.push_back(std::move(chunk));
    }
    // Local x and z run from 0 to 15, while y counts through the whole column: its high bits pick
    // the chunk and its low four the layer. y = 37 is chunk 2, layer 5. The caller keeps y inside
    // the column, since nothing here checks it.
    auto at = [&](int x, int y, int z) -> Voxel& {
        return WorldInternals::voxels(*column->chunks[static_cast<size_t>(y >> 4)])[static_cast<size_t>(world::voxel_index(x, y & 15, z))];
    };
    // The highest y written in each vertical line of voxels, whatever its opacity. The sunlight
    // scan starts from it, so every write that can raise a line must raise this too.
    std::array<int, 256> top{};
    const world::TerrainPalette& pal = p.palette;
    for (int z = 0; z < 16; ++z)
        for (int x = 0; x < 16; ++x) {
            // With height 10 and sea level 12 the ground counts as beach: bedrock at 0, stone from
            // 1 to 6, sand from 7 to 10, water at 11 and 12. The tests are read in order, so
            // bedrock wins at y = 0 even where the ground is very low.
            const int h = world::terrain_height(p, cx * 16 + x, cz * 16 + z);
            const bool beach = h <= p.sea_level + 1;
            for (int y = 0; y <= std::max(h, p.sea_level); ++y)
                at(x, y, z) = y == 0 ? pal.bedrock : y < h - 3 ? pal.stone : y < h ? (beach ? pal.sand : pal.dirt)
                            : y == h ? (beach ? pal.sand : pal.grass) : pal.water;
            top[static_cast<size_t>(z * 16 + x)] = std::max(h, p.sea_level);
        }
    // C++ division rounds towards zero, which would put trees left of the origin in the wrong
    // cell. This rounds down: -1 over 7 gives -1, not 0.
    auto floor_div = [](int32_t a, int32_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); };
    const int32_t x0 = cx * 16, z0 = cz * 16;
    // A crown reaches two voxels from its trunk, so trees rooted up to two voxels outside the
    // column still drop leaves into it. For column 0 that means trunks from -2 to 17, found in
    // cells -1 to 2.
    for (int32_t gz = floor_div(z0 - 2, 7); gz <= floor_div(z0 + 17, 7); ++gz)
        for (int32_t gx = floor_div(x0 - 2, 7); gx <= floor_div(x0 + 17, 7); ++gx) {
            const uint32_t hash = world::hash_u32(p.seed ^ 0x7EE5u, gx, 17, gz);
            // The low byte decides whether the cell has a tree: 110 of its 256 values do.
            if ((hash & 0xFF) >= 110) continue;
            // Higher bits of the same hash place the trunk 1 to 5 voxels into its cell. They
            // depend on seed and cell alone, so neighbouring columns work out the same tree and
            // its halves meet at the border.
            const int32_t tx = gx * 7 + 1 + static_cast<int32_t>((hash >> 8) % 5), tz = gz * 7 + 1 + static_cast<int32_t>((hash >> 12) % 5);
            const int ground = world::terrain_height(p, tx, tz);
            const int base = ground + 1, trunk = 4 + static_cast<int>((hash >> 16) % 3);
            // No tree stands on a beach or under water, nor where its top leaves, at base + trunk
            // + 1, would not leave a free layer below the world's top. The whole tree is dropped,
            // never cut short.
            if (ground <= p.sea_level + 1 || base + trunk + 2 >= height) continue;
            // Takes world x and z and ignores whatever falls outside this column, so the tree code
            // can draw whole trees. With only_air set, leaves give way to ground and wood already
            // there.
            auto put = [&](int32_t wx, int y, int32_t wz, const Voxel& v, bool only_air) {
                const int lx = wx - x0, lz = wz - z0;
                if (lx < 0 || lx > 15 || lz < 0 || lz > 15 || y < 0 || y >= height) return;
                if (only_air && at(lx, y, lz).type_index != 0) return;
                at(lx, y, lz) = v;
                top[static_cast<size_t>(lz * 16 + lx)] = std::max(top[static_cast<size_t>(lz * 16 + lx)], y);
            };
            const int crown = base + trunk;
            for (int y = crown - 2; y <= crown + 1; ++y) {
                // From below: two layers of 5 x 5 without their corners (21 voxels each), one of 3
                // x 3 (9), then a plus of 5 on top.
                const int r = y >= crown ? 1 : 2;
                for (int dz = -r; dz <= r; ++dz)
                    for (int dx = -r; dx <= r; ++dx)
                        if (!(r == 2 && std::abs(dx) == 2 && std::abs(dz) == 2) && !(y == crown + 1 && dx != 0 && dz != 0))
                            put(tx + dx, y, tz + dz, pal.leaves, true);
            }
            // The trunk comes after the leaves and overwrites those in its middle; the two top
            // layers keep theirs.
            for (int y = base; y < crown; ++y) put(tx, y, tz, pal.wood, false);
            // The ground voxel under the trunk turns from grass to dirt.
            put(tx, base - 1, tz, pal.dirt, false);
        }
    int highest = -1;
    for (int z = 0; z < 16; ++z)
        for (int x = 0; x < 16; ++x) {
            // Goes down past voxels without opacity to the first that has some. The sky floor is
            // the layer above it, or 0 when the whole line lets light through.
            int y = top[static_cast<size_t>(z * 16 + x)];
            while (y >= 0 && at(x, y, z).opaque == 0) --y;
            column->sky_floor[static_cast<size_t>(z * 16 + x)] = static_cast<int16_t>(y + 1);
            for (int sy = y + 1; sy < height; ++sy) at(x, sy, z).light = 15;
            // Taken from the highest voxel written, not from the sky floor, because a voxel that
            // lets light through still has to be drawn.
            highest = std::max(highest, top[static_cast<size_t>(z * 16 + x)]);
        }
    for (auto& chunk : column->chunks) {
        // A chunk is above the surface only if its lowest layer is over everything written: with
        // the highest voxel at 47, chunk 3 (from 48) is and chunk 2 is not. Such chunks keep the
        // rows they were made with.
        chunk->above_surface = chunk->coord.y * 16 > highest;
        if (!chunk->above_surface) world::rebuild_rows(*chunk, p.class_of_type);
    }
    return column;
}

// Terrain parameters built from the shipped assets. The class table in params is borrowed through
// a raw pointer, so the Palette has to stay alive while they are in use. The world is declared
// after the library it refers to and so is destroyed first.
struct Palette {
    world::VoxelLibrary library;
    std::unique_ptr<world::VoxelWorld> world;
    TerrainParams params;
    explicit Palette(uint32_t seed) {
        library.load_folder(std::string(BRICKYARD_ASSETS_DIR) + "/voxels");
        world = std::make_unique<world::VoxelWorld>(library, world::WorldSettings{});
        params.seed = seed;
        params.class_of_type = WorldInternals::registry(library).class_of_type.get();
        // Each name must exist among the shipped definitions, as the result is used unchecked.
        auto proto = [&](const char* name, bool water = false) {
            Voxel v;
            v.type_index = world->find_definition(name)->type_index();
            v.opaque = static_cast<uint8_t>(world->find_definition(name)->opacity);
            v.flags = water ? 15 : 0;
            return v;
        };
        // Filled by position, so this order must follow the fields of the terrain's palette.
        params.palette = {proto("Grass"), proto("Dirt"), proto("Stone"), proto("Sand"),
                          proto("Water", true), proto("Wood"), proto("Leaves"), proto("Bedrock")};
    }
};

// Compares raw bytes, so light and flags must agree as well as types.
bool same_voxels(const Chunk& a, const Chunk& b) {
    return std::memcmp(a.voxels().data(), b.voxels().data(), sizeof(Voxel) * world::kChunkVolume) == 0;
}

// Eighteen columns in all. Negative coordinates matter here, because rounding and cell borders
// behave differently below zero.
TEST(FreshColumn, GenerationMatchesTheTerrainsRulesVoxelForVoxel) {
    int solid_chunks = 0;   // all stone above the bedrock layer: rows set without reading voxels
    for (uint32_t seed : {1u, 7u, 1234u}) {
        Palette p(seed);
        // Both sides of the origin, a coast, hills with trees on the column borders.
        for (const auto& [cx, cz] : std::vector<std::pair<int, int>>{{0, 0}, {-1, -1}, {-7, 3}, {5, -12}, {40, 41}, {-300, 77}}) {
            const auto fast = world::generate_column(p.params, cx, cz);
            const auto plain = reference_column(p.params, cx, cz);
            const std::string where = "seed " + std::to_string(seed) + " column " + std::to_string(cx) + "," + std::to_string(cz);
            EXPECT_EQ(fast->sky_floor, plain->sky_floor) << where;
            ASSERT_EQ(fast->chunks.size(), plain->chunks.size());
            for (size_t cy = 0; cy < plain->chunks.size(); ++cy) {
                const Chunk& f = *fast->chunks[cy];
                const Chunk& r = *plain->chunks[cy];
                EXPECT_TRUE(same_voxels(f, r)) << where << " chunk " << cy;
                EXPECT_EQ(f.above_surface, r.above_surface) << where << " chunk " << cy;
                EXPECT_EQ(f.opaque_rows(), r.opaque_rows()) << where << " chunk " << cy;
                EXPECT_EQ(f.translucent_rows(), r.translucent_rows()) << where << " chunk " << cy;
                EXPECT_EQ(f.drawn_rows(), r.drawn_rows()) << where << " chunk " << cy;
                // Counts chunks over the bottom one whose every row has all 16 bits set. Without
                // at least one, the shortcut for solid chunks would pass untested.
                solid_chunks += cy > 0 && std::all_of(r.opaque_rows().begin(), r.opaque_rows().end(), [](uint16_t row) { return row == 0xFFFF; });
            }
        }
    }
    EXPECT_GT(solid_chunks, 0) << "no column had a chunk of stone only";
}

// Sunlight and torch light of every loaded voxel, hashed in chunk order.
uint64_t light_digest(world::VoxelWorld& world, int radius, int height_chunks) {
    // Each step mixes in one value and multiplies, so order counts; the fixed loops make the
    // result independent of the order in which chunks were loaded.
    uint64_t h = 0xcbf29ce484222325ull;
    for (int cz = -radius; cz <= radius; ++cz)
        for (int cx = -radius; cx <= radius; ++cx)
            for (int cy = 0; cy < height_chunks; ++cy) {
                // Chunks that are not loaded add nothing to the digest.
                const Chunk* c = world.get_chunk_at({cx, cy, cz});
                if (!c) continue;
                for (const Voxel& v : c->voxels()) {
                    h = (h ^ v.light) * 0x100000001b3ull;
                    h = (h ^ v.torch_light) * 0x100000001b3ull;
                }
            }
    return h;
}

// The digests depend on terrain and on the opacities and emissions of the shipped assets, so a
// deliberate change to those can alter them too.
TEST(FreshColumn, StreamedWorldsAreLitAsBefore) {
    struct Case {
        uint32_t seed;
        uint64_t digest;
    };
    const Case cases[] = {{7, 15761595245141200573ull}, {99, 4520825186289586513ull}, {1234, 4123852878911034440ull}};
    for (const Case& c : cases) {
        world::VoxelLibrary library;
        library.load_folder(std::string(BRICKYARD_ASSETS_DIR) + "/voxels");
        world::WorldSettings s;
        s.seed = c.seed;
        s.view_distance = 3;
        s.worker_threads = 3;
        world::VoxelWorld world(library, s);
        world.update({0, 40, 0});
        world.settle();
        // Looks one ring beyond the view distance of 3, so columns loaded past it count as well.
        EXPECT_EQ(light_digest(world, 4, s.height_chunks), c.digest) << "seed " << c.seed;
    }
}

}  // namespace
