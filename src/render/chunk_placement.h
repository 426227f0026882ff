// Where the world renderer draws a resident chunk in one frame. A chunk's face records hold
// positions inside the chunk only, so its place in engine space is worked out every frame from
// its voxel-world corner and the world's pivot of that frame: moving the floating origin moves
// every drawn chunk at once, with no re-mesh and no re-upload. Needs no GL context.
#pragma once

#include "platform/engine/math.h"
#include "platform/world/types.h"
#include "platform/world/voxel_world.h"
#include "render/view_math.h"

namespace render {

struct PlacedChunk {
    engine::Vector3 origin;   // engine position of the chunk's minimum corner
    bool in_view = false;     // whether any of its 16^3 box is inside the frustum
};

// The corner is added to the pivot in double precision before it becomes a float, so a chunk
// far from the voxel world's origin lands exactly where a pivot near it puts it.
PlacedChunk place_chunk(const world::VoxelWorld& world, world::Vector3d corner, const Frustum& frustum);

}  // namespace render
