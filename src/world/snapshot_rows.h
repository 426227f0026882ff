// A chunk row of 16 voxels into a mesh snapshot's arrays: each voxel's type, and its sunlight and
// torch light as one byte (sunlight << 4 | torch light). The snapshot copies most of its voxels
// this way, a row at a time.
#pragma once

#include "platform/world/chunk.h"
#include "platform/world/types.h"

namespace world {

using SnapshotRowCopy = void (*)(const Voxel* row, TypeIndex* types, uint8_t* light);
// The copy for this processor (vector shuffles where it has SSSE3), chosen once.
SnapshotRowCopy snapshot_row_copy();

}  // namespace world
