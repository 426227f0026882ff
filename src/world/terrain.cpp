#include "world/terrain.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "world/noise.h"

namespace world {
namespace {

constexpr int kTreeCell = 7;      // at most one tree per 7 x 7 cell
constexpr int kTreeReach = 2;     // leaves reach 2 voxels from the trunk

struct Tree {
    int32_t x, z;
    int base;      // first trunk voxel
    int height;    // trunk voxels
};

// Depends only on the seed and the cell, so each column a tree touches computes the same tree and
// their shares fit together.
bool tree_in_cell(const TerrainParams& p, int32_t cell_x, int32_t cell_z, Tree& tree) {
    uint32_t h = hash_u32(p.seed ^ 0x7EE5u, cell_x, 17, cell_z);
    if ((h & 0xFF) >= 110) return false;   // about 43 % of cells
    // Keeps the trunk 1 to 5 voxels into its cell, so trunks of neighbouring cells stand at least
    // 3 apart on that axis.
    tree.x = cell_x * kTreeCell + 1 + static_cast<int32_t>((h >> 8) % (kTreeCell - 2));
    tree.z = cell_z * kTreeCell + 1 + static_cast<int32_t>((h >> 12) % (kTreeCell - 2));
    int ground = terrain_height(p, tree.x, tree.z);
    if (ground <= p.sea_level + 1) return false;   // no trees on beaches or under water
    tree.base = ground + 1;
    tree.height = 4 + static_cast<int>((h >> 16) % 3);
    return tree.base + tree.height + 2 < p.height_chunks * 16;
}

// A chunk of air under the open sky, as generation leaves it.
const Chunk& sky_chunk() {
    static const Chunk chunk = [] {
        Chunk c;
        for (Voxel& v : WorldInternals::voxels(c)) v.light = 15;
        return c;
    }();
    return chunk;
}

// A layer of air under the open sky, as generation leaves it.
const std::array<Voxel, 256>& sky_layer() {
    static const std::array<Voxel, 256> layer = [] {
        std::array<Voxel, 256> l{};
        for (Voxel& v : l) v.light = 15;
        return l;
    }();
    return layer;
}

// Plain division rounds towards zero: -2 / 7 is 0, but voxel -2 lies in cell -1. The correction
// subtracts 1 when there is a remainder and the signs differ.
int32_t floor_div(int32_t a, int32_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

}  // namespace

namespace {

constexpr int kOctaves = 5;
constexpr float kScale = 128.0f;   // voxels per lattice cell of the first octave

int height_from_noise(const TerrainParams& p, float n) {
    const int h = p.sea_level + 6 + static_cast<int>(std::lround(n * 28.0f));
    return std::clamp(h, 1, p.height_chunks * 16 - 12);
}

// terrain_height of each of a column's 16 x 16 voxel columns, by z * 16 + x.
std::array<int, 256> column_heights(const TerrainParams& p, int32_t cx, int32_t cz) {
    std::array<float, 16> xs, zs;
    for (int i = 0; i < 16; ++i) {
        xs[static_cast<size_t>(i)] = static_cast<float>(cx * 16 + i) / kScale;
        zs[static_cast<size_t>(i)] = static_cast<float>(cz * 16 + i) / kScale;
    }
    std::array<float, 256> noise;
    fractal_noise_grid(p.seed, xs, zs, kOctaves, noise.data());
    std::array<int, 256> heights;
    for (size_t k = 0; k < 256; ++k) heights[k] = height_from_noise(p, noise[k]);
    return heights;
}

}  // namespace

int terrain_height(const TerrainParams& p, int32_t x, int32_t z) {
    return height_from_noise(p, fractal_noise(p.seed, static_cast<float>(x) / kScale, static_cast<float>(z) / kScale, kOctaves));
}

std::unique_ptr<Column> generate_column(const TerrainParams& p, int32_t cx, int32_t cz) {
    auto column = std::make_unique<Column>();
    column->cx = cx;
    column->cz = cz;
    const int height = p.height_chunks * 16;
    // Chunks are made as they are first written; those left, all air, at the end.
    column->chunks.resize(static_cast<size_t>(p.height_chunks));
    auto made = [&](int cy, std::unique_ptr<Chunk> chunk) -> Chunk& {
        chunk->coord = {cx, cy, cz};
        chunk->position = {cx * 16.0 + 8, cy * 16.0 + 8, cz * 16.0 + 8};
        return *(column->chunks[static_cast<size_t>(cy)] = std::move(chunk));
    };
    auto chunk_at = [&](int cy) -> Chunk& {
        std::unique_ptr<Chunk>& c = column->chunks[static_cast<size_t>(cy)];
        return c ? *c : made(cy, std::make_unique<Chunk>());
    };
    auto at = [&](int x, int y, int z) -> Voxel& {
        return WorldInternals::voxels(chunk_at(y >> 4))[static_cast<size_t>(voxel_index(x, y & 15, z))];
    };
    std::array<int, 256> top{};   // highest y that is not air, -1 for none
    int stone_below = 0;          // layers 1 up to this one are all stone

    if (p.kind == TerrainKind::Hills) {
        const TerrainPalette& pal = p.palette;
        const std::array<int, 256> heights = column_heights(p, cx, cz);
        int filled = -1;                  // the highest y of ground or water
        int lowest = p.height_chunks * 16;   // the lowest ground
        for (size_t k = 0; k < 256; ++k) {
            top[k] = std::max(heights[k], p.sea_level);
            filled = std::max(filled, top[k]);
            lowest = std::min(lowest, heights[k]);
        }
        stone_below = lowest - 3;
        // Layer by layer, in the order the voxels lie in memory.
        for (int cy = 0; cy * 16 <= filled && cy < p.height_chunks; ++cy) {
            Voxel* voxels = WorldInternals::voxels(chunk_at(cy)).data();
            for (int ly = 0; ly < 16; ++ly) {
                const int y = cy * 16 + ly;
                Voxel* layer = voxels + ly * 256;
                if (y > 0 && y < stone_below) {
                    // Stone under all the soil of the column.
                    for (size_t k = 0; k < 256; ++k) layer[k] = pal.stone;
                    continue;
                }
                for (size_t k = 0; k < 256; ++k) {
                    const int h = heights[k];
                    if (y > top[k]) continue;
                    const bool beach = h <= p.sea_level + 1;
                    const Voxel* v;
                    if (y == 0) v = &pal.bedrock;
                    else if (y < h - 3) v = &pal.stone;
                    else if (y < h) v = beach ? &pal.sand : &pal.dirt;
                    else if (y == h) v = beach ? &pal.sand : &pal.grass;
                    else v = &pal.water;
                    layer[k] = *v;
                }
            }
        }
        // Trees whose leaves may reach into this column.
        const int32_t x0 = cx * 16, z0 = cz * 16;
        for (int32_t gz = floor_div(z0 - kTreeReach, kTreeCell); gz <= floor_div(z0 + 15 + kTreeReach, kTreeCell); ++gz) {
            for (int32_t gx = floor_div(x0 - kTreeReach, kTreeCell); gx <= floor_div(x0 + 15 + kTreeReach, kTreeCell); ++gx) {
                Tree t;
                if (!tree_in_cell(p, gx, gz, t)) continue;
                auto put = [&](int32_t wx, int y, int32_t wz, const Voxel& v, bool only_air) {
                    int lx = wx - x0, lz = wz - z0;
                    if (lx < 0 || lx > 15 || lz < 0 || lz > 15 || y < 0 || y >= height) return;
                    Voxel& dst = at(lx, y, lz);
                    if (only_air && dst.type_index != 0) return;
                    dst = v;
                    int& tp = top[static_cast<size_t>(lz * 16 + lx)];
                    tp = std::max(tp, y);
                };
                const int crown = t.base + t.height;
                for (int y = crown - 2; y <= crown + 1; ++y) {
                    const int r = y >= crown ? 1 : 2;
                    for (int dz = -r; dz <= r; ++dz) {
                        for (int dx = -r; dx <= r; ++dx) {
                            if (r == 2 && std::abs(dx) == 2 && std::abs(dz) == 2) continue;
                            if (y == crown + 1 && dx != 0 && dz != 0) continue;
                            put(t.x + dx, y, t.z + dz, pal.leaves, true);
                        }
                    }
                }
                for (int y = t.base; y < crown; ++y) put(t.x, y, t.z, pal.wood, false);
                put(t.x, t.base - 1, t.z, pal.dirt, false);
            }
        }
    } else {
        top.fill(-1);
    }

    // Sunlight straight down to the first voxel that dims it.
    int highest = -1, highest_floor = 0, lowest_floor = p.height_chunks * 16;
    for (int z = 0; z < 16; ++z) {
        for (int x = 0; x < 16; ++x) {
            int y = top[static_cast<size_t>(z * 16 + x)];
            while (y >= 0 && at(x, y, z).opaque == 0) --y;
            column->sky_floor[static_cast<size_t>(z * 16 + x)] = static_cast<int16_t>(y + 1);
            highest = std::max(highest, top[static_cast<size_t>(z * 16 + x)]);
            highest_floor = std::max(highest_floor, y + 1);
            lowest_floor = std::min(lowest_floor, y + 1);
        }
    }
    // Layer by layer: every voxel from its column's floor up is lit (under the lowest floor,
    // none).
    for (int cy = 0; cy < p.height_chunks; ++cy) {
        if (!column->chunks[static_cast<size_t>(cy)] && cy * 16 >= highest_floor) {
            // Never written and all under the open sky: a copy of such a chunk, made in one pass
            // rather than cleared and then lit.
            made(cy, std::make_unique<Chunk>(sky_chunk()));
            continue;
        }
        Voxel* voxels = WorldInternals::voxels(chunk_at(cy)).data();
        if ((cy + 1) * 16 <= lowest_floor) continue;
        for (int ly = 0; ly < 16; ++ly) {
            const int y = cy * 16 + ly;
            if (y < lowest_floor) continue;
            Voxel* layer = voxels + ly * 256;
            if (y >= highest_floor) {
                // Open sky over the whole layer: air that only the light tells apart from the
                // zeroed voxels, copied whole rather than a byte a voxel.
                std::memcpy(static_cast<void*>(layer), sky_layer().data(), sizeof(Voxel) * 256);
                continue;
            }
            for (size_t k = 0; k < 256; ++k)
                if (y >= column->sky_floor[k]) layer[k].light = 15;
        }
    }
    for (auto& chunk : column->chunks) {
        const int y0 = chunk->coord.y * 16;
        chunk->above_surface = y0 > highest;
        chunk->populated = true;
        chunk->is_dirty = true;
        if (chunk->above_surface) continue;
        if (p.kind == TerrainKind::Hills && y0 > 0 && y0 + 15 < stone_below) {
            // All stone: every row alike.
            const TypeIndex stone = p.palette.stone.type_index;
            const uint8_t cls = stone ? p.class_of_type[stone] : uint8_t{kClassNone};
            const uint16_t opaque = cls == kClassOpaque ? 0xFFFF : 0, translucent = cls == kClassTranslucent ? 0xFFFF : 0;
            WorldInternals::opaque_rows(*chunk).fill(opaque);
            WorldInternals::translucent_rows(*chunk).fill(translucent);
            WorldInternals::drawn_rows(*chunk).fill(static_cast<uint16_t>(opaque | translucent));
            continue;
        }
        rebuild_rows(*chunk, p.class_of_type);
    }
    return column;
}

namespace {

std::unique_ptr<Column> copy_column(const Column& from) {
    auto column = std::make_unique<Column>();
    column->cx = from.cx;
    column->cz = from.cz;
    column->state = from.state;
    column->sky_floor = from.sky_floor;
    column->emitters = from.emitters;
    column->chunks.reserve(from.chunks.size());
    for (const auto& chunk : from.chunks) column->chunks.push_back(std::make_unique<Chunk>(*chunk));
    return column;
}

uint64_t terrain_digest(const TerrainParams& p) {
    uint64_t h = 14695981039346656037ull;
    auto mix = [&h](uint64_t v) { h = (h ^ v) * 1099511628211ull; };
    mix(p.seed);
    mix(static_cast<uint64_t>(p.kind));
    mix(static_cast<uint32_t>(p.sea_level));
    mix(static_cast<uint32_t>(p.height_chunks));
    const TerrainPalette& pal = p.palette;
    for (const Voxel* v : {&pal.grass, &pal.dirt, &pal.stone, &pal.sand, &pal.water, &pal.wood, &pal.leaves, &pal.bedrock}) {
        mix(v->type_index);
        mix(static_cast<uint64_t>(v->opaque) | uint64_t{v->light} << 8 | uint64_t{v->torch_light} << 16 | uint64_t{v->flags} << 24);
        mix(p.class_of_type ? p.class_of_type[v->type_index] : 0);
    }
    return h;
}

}  // namespace

size_t ColumnCache::KeyHash::operator()(const Key& k) const {
    return static_cast<size_t>(k.terrain ^ (column_key(k.cx, k.cz) * 0x9E3779B97F4A7C15ull));
}

std::unique_ptr<Column> ColumnCache::generate(const TerrainParams& params, int32_t cx, int32_t cz) {
    const Key key{terrain_digest(params), cx, cz};
    std::shared_ptr<const Column> found;
    {
        std::lock_guard lock(mutex_);
        if (auto at = columns_.find(key); at != columns_.end()) found = at->second;
    }
    if (found) return copy_column(*found);
    std::unique_ptr<Column> column = generate_column(params, cx, cz);
    std::lock_guard lock(mutex_);
    if (columns_.size() < max_columns_) columns_.emplace(key, copy_column(*column));
    return column;
}

}  // namespace world
