// Voxel models: small grids of voxels read from data files, meshed by the chunk mesher into a
// Mesh that scene objects draw through MeshFilter and MeshRenderer. Also the one-voxel meshes
// of dynamic voxels. Main thread only.
#pragma once

#include <memory>

#include "platform/world/components.h"
#include "platform/world/voxel_world.h"
#include "world/mesh.h"

namespace world {

// Meshes a model whose every side is at most 16 voxels; the grid's minimum corner sits at
// `origin` in the object's space. nullptr for an empty or bigger model.
std::shared_ptr<const Mesh> mesh_voxel_model(VoxelWorld& world, const VoxelModel& model, engine::Vector3 origin);

// The drawn objects the world made (models, dynamic voxels): kept per world so the renderer
// finds them without walking the scene.
void add_drawn_object(VoxelWorld& world, MeshRenderer& renderer);

}  // namespace world
