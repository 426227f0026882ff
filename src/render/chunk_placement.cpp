/*
 * Converts a chunk's voxel-world corner to an engine-space origin, then tests the kChunkSize cube
 * extending from it against the frustum.
 */
#include "render/chunk_placement.h"

namespace render {

PlacedChunk place_chunk(const world::VoxelWorld& world, world::Vector3d corner, const Frustum& frustum) {
    PlacedChunk placed;
    placed.origin = world.to_engine_position(corner);
    const float size = static_cast<float>(world::kChunkSize);
    placed.in_view = frustum.intersects_box(placed.origin, placed.origin + engine::Vector3{size, size, size});
    return placed;
}

}  // namespace render
