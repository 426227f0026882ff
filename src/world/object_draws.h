// What the renderer draws each frame besides the chunks: voxel models and dynamic voxels, and
// the crack overlays of damaged voxels. Filled on the main thread by
// VoxelWorld::collect_drawn_objects.
#pragma once

#include <array>
#include <memory>

#include "platform/engine/math.h"
#include "world/mesh.h"

namespace world {

inline constexpr int kCrackSteps = 5;   // crack overlays, from least damage (1) to most

// What the renderer draws besides the chunks (see collect_drawn_objects).
struct ObjectDraw {
    std::shared_ptr<const Mesh> mesh;
    engine::Vector3 position;   // engine position of the object
    engine::Vector3 scale{1, 1, 1};
    std::array<float, 4> rotation{0, 0, 0, 1};   // quaternion x, y, z, w
};
struct CrackDraw {
    engine::Vector3 position;   // engine position of the damaged voxel's minimum corner
    int step = 1;               // 1 .. kCrackSteps
};

}  // namespace world
