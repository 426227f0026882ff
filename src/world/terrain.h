// Seeded terrain: a pure function from a column's coordinates to its chunks, run on workers.
#pragma once

#include <cstdint>
#include <memory>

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

// Height of the topmost ground voxel of column (x, z).
int terrain_height(const TerrainParams& params, int32_t x, int32_t z);

// Generates a column: voxels, sunlight in every voxel open to the sky, sky floors, occupancy
// rows, flags. Thread-safe.
std::unique_ptr<Column> generate_column(const TerrainParams& params, int32_t cx, int32_t cz);

}  // namespace world
