// A chunk row of 16 voxels into a mesh snapshot's arrays: each voxel's type, and its sunlight and
// torch light as one byte (sunlight << 4 | torch light). The snapshot copies most of its voxels
// this way, a row at a time.
#pragma once

#include "platform/world/chunk.h"
#include "platform/world/types.h"

namespace world {

void copy_snapshot_row(const Voxel* row, TypeIndex* types, uint8_t* light);

}  // namespace world
