// The player's body: an upright box that walks, runs, jumps and falls through the voxel world.
// Every move goes through the world's swept-box query (VoxelWorld::move_box), which tests each
// voxel layer the box crosses, so no frame time, however long, carries the box through a voxel.
// Plain data and functions, no engine objects: the controller and the tests drive it.
#pragma once

#include "platform/world/types.h"
#include "platform/world/voxel_world.h"

namespace player {

struct BodyTuning {
    double width = 0.6;          // the box's side on x and z
    double height = 1.8;
    double eye_height = 1.62;    // above the feet
    double walk_speed = 4.3;     // units per second
    double run_speed = 7.0;
    double jump_height = 1.25;   // how far a jump lifts the feet
    double gravity = 30;         // units per second squared
    double terminal_speed = 60;  // fastest fall
    // Longest integration step: a jump reaches the same height at 20 and at 60 frames a second.
    double max_step = 1.0 / 60.0;
    // Longest frame simulated at once: a stalled frame does not hurl the player.
    double max_frame = 0.25;
};

// What the player asks for in a frame: movement relative to where the player looks (right and
// forward on the ground plane, each -1..1; a longer vector is shortened to 1), running, a jump.
struct MoveIntent {
    double right = 0;
    double forward = 0;
    bool run = false;
    bool jump = false;   // taken only while standing on ground
};

struct PlayerBody {
    // The box's corners in voxel-world coordinates. Both are kept (rather than derived from one
    // point) so that a face stopped against a voxel stays exactly on the voxel's boundary.
    world::Vector3d min;
    world::Vector3d max;
    world::Vector3d velocity;
    bool on_ground = false;

    // Puts the feet (the bottom centre of the box) at a position, at rest.
    void place_feet(world::Vector3d feet, const BodyTuning& tuning);
    world::Vector3d feet() const { return {(min.x + max.x) / 2, min.y, (min.z + max.z) / 2}; }
    world::Vector3d eye(const BodyTuning& tuning) const { return feet() + world::Vector3d{0, tuning.eye_height, 0}; }
    // Whether the box overlaps a voxel cell (touching faces do not count).
    bool overlaps(world::Int3 cell) const;
};

// Horizontal unit vectors of a look direction: yaw 0 looks along +z, 90 along +x.
world::Vector3d forward_of(double yaw_degrees);
world::Vector3d right_of(double yaw_degrees);

// Advances the body by dt seconds. A body whose box is inside solid voxels (a voxel placed into
// it, ground not loaded yet) rises to the first free place within two voxels above, or waits.
void step_body(const world::VoxelWorld& world, PlayerBody& body, const BodyTuning& tuning, double yaw_degrees,
               MoveIntent intent, double dt);

}  // namespace player
