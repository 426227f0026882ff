// What the world's collision queries answer (raycast, move_box) and the rigid bodies of its
// physics: thrown bodies, their contacts and poses.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "platform/engine/math.h"
#include "platform/world/types.h"

namespace engine {
class Object;
}

namespace world {

class VoxelDefinition;

// What a voxel raycast hit.
struct VoxelHit {
    Int3 voxel;                 // the solid voxel hit
    Int3 before;                // the cell the ray crossed just before it (where a placement goes)
    FaceDirection face = FaceDirection::Top;   // the face of `voxel` the ray came in through
    double distance = 0;        // from the ray's origin to where it enters the voxel
    Vector3d point;             // that entry point
    const VoxelDefinition* definition = nullptr;
};

// A box moved against the solid voxels: how far it went, and on which axes it was stopped.
struct BoxMove {
    Vector3d moved;
    bool blocked_x = false, blocked_y = false, blocked_z = false;
};

// Rigid bodies in the voxel grid (see VoxelWorld's physics members). 0 is no body.
using BodyId = uint32_t;

// A thrown body: a sphere such as a grenade. Engine positions and velocities.
struct ThrownBody {
    engine::Vector3 position;
    engine::Vector3 velocity;
    float radius = 0.15f;
    float mass = 0.4f;
    float bounciness = 0.4f;
    const engine::Object* owner = nullptr;   // named in the warning when the body is refused
};

// A thrown body's first touch of anything: the voxel grid, a dynamic voxel, another body.
struct BodyContact {
    BodyId body = 0;
    engine::Vector3 point;   // engine position of the touch
};
using ContactHandler = std::function<void(const BodyContact&)>;

struct BodyPose {
    engine::Vector3 position;               // engine position of the body's centre
    std::array<float, 4> rotation{0, 0, 0, 1};   // quaternion x, y, z, w
    engine::Vector3 velocity;
    bool at_rest = false;
};

}  // namespace world
