// Sunlight and torch light: breadth-first flood fill over loaded chunks, main thread only.
// Light loses 1 + the entered voxel's opacity per step; sunlight at 15 keeps 15 going straight
// down through voxels of opacity 0. Voxels of opacity 15 take no light.
#pragma once

#include "world/world_internals.h"

namespace world {

// Lights a generated column: its sky voxels spread sideways and down, and the light of lit
// neighbour columns flows in.
void light_column(VoxelWorld::Impl& w, Column& column);

// Around a voxel edit: call before the voxel changes, then after it has changed.
void light_before_change(VoxelWorld::Impl& w, Chunk& chunk, int index);
void light_after_change(VoxelWorld::Impl& w, Column& column, Chunk& chunk, int index, int emission);

// Recomputes a chunk's light from the sky, its emitters and its neighbours.
void relight_chunk(VoxelWorld::Impl& w, Column& column, Chunk& chunk);

}  // namespace world
