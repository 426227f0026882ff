// Seeded terrain: a pure function from a column's coordinates to its chunks, run on workers.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "world/world_internals.h"

namespace world {

struct TerrainPalette {
    Voxel grass, dirt, stone, sand, water, wood, leaves, bedrock;
};

struct TerrainParams {
    uint32_t seed = 1;
    TerrainKind kind = TerrainKind::Hills;
    int sea_level = 30;
    int height_chunks = 8;
    TerrainPalette palette;
    // The world's drawing class per type index; only the palette's entries are read.
    const uint8_t* class_of_type = nullptr;
};

// A digest of everything generation reads: parameters with the same digest generate the same
// columns.
uint64_t terrain_digest(const TerrainParams& params);

// Height of the topmost ground voxel of column (x, z).
int terrain_height(const TerrainParams& params, int32_t x, int32_t z);

// Generates a column: voxels, sunlight in every voxel open to the sky, sky floors, occupancy
// rows, flags. Thread-safe.
std::unique_ptr<Column> generate_column(const TerrainParams& params, int32_t cx, int32_t cz);

// Columns already generated, shared by the worlds of games on the same terrain (the
// simulator's sessions): generation is a pure function of the parameters and the coordinates,
// so a world takes a copy of a column another world generated. Thread-safe.
class ColumnCache {
public:
    // Keeps up to `max_columns` columns; past that it generates without keeping.
    explicit ColumnCache(std::size_t max_columns = 4096) : max_columns_(max_columns) {}

    // What generate_column(params, cx, cz) makes.
    std::unique_ptr<Column> generate(const TerrainParams& params, int32_t cx, int32_t cz);

private:
    struct Key {
        uint64_t terrain;   // digest of the parameters generation reads
        int32_t cx, cz;
        friend bool operator==(const Key&, const Key&) = default;
    };
    struct KeyHash {
        size_t operator()(const Key& k) const;
    };
    std::size_t max_columns_;
    std::mutex mutex_;
    std::unordered_map<Key, std::shared_ptr<const Column>, KeyHash> columns_;
};

}  // namespace world
