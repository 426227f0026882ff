// Figures of a world's work, for the debug overlay, scripts and benchmarks (VoxelWorld::stats,
// main thread).
#pragma once

#include <cstddef>

namespace world {

struct WorldStats {
    size_t chunks_loaded = 0;
    size_t columns_loaded = 0;
    size_t generation_jobs_in_flight = 0;
    size_t mesh_jobs_in_flight = 0;
    size_t meshes_built = 0;
    size_t bytes_per_chunk = 0;
    size_t navigation_tiles = 0;             // tiles in the navigation mesh
    size_t navigation_jobs_in_flight = 0;
    size_t navigation_tiles_built = 0;       // added since the world began, rebuilds included
};

}  // namespace world
