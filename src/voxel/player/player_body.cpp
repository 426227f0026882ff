/*
 * Moves the player's box through the voxel grid. step_body first frees a box stuck in solid
 * voxels, then turns the intent into a horizontal velocity and a possible jump, and splits the
 * frame into short sub-steps. Each sub-step applies gravity, lets the world clip the motion, and
 * updates on_ground, which the next jump relies on.
 */
#include "voxel/player/player_body.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace player {
namespace {

double& axis(world::Vector3d& v, int a) { return a == 0 ? v.x : a == 1 ? v.y : v.z; }
double axis(const world::Vector3d& v, int a) { return a == 0 ? v.x : a == 1 ? v.y : v.z; }

double size_on(const BodyTuning& tuning, int a) { return a == 1 ? tuning.height : tuning.width; }

// After a stop against a voxel the stopped face sits on a whole coordinate; rounding keeps it
// exactly there, so the next query never sees the box a hair inside the voxel it touches.
void settle_face(PlayerBody& body, const BodyTuning& tuning, int a, double motion) {
    // The sign of the wanted motion tells which face hit. Moving towards +x with width 0.6, a
    // max.x of 4.9999999 becomes 5 and min.x becomes 4.4, so the size does not drift.
    if (motion > 0) {
        axis(body.max, a) = std::round(axis(body.max, a));
        axis(body.min, a) = axis(body.max, a) - size_on(tuning, a);
    } else if (motion < 0) {
        axis(body.min, a) = std::round(axis(body.min, a));
        axis(body.max, a) = axis(body.min, a) + size_on(tuning, a);
    }
}

// Lifts a body found inside solid voxels to the first free place up to two voxels higher.
bool free_from_solid(const world::VoxelWorld& world, PlayerBody& body, const BodyTuning& tuning) {
    if (!world.box_blocked(body.min, body.max)) return true;
    for (int lift = 1; lift <= 2; ++lift) {
        // Counts from the whole coordinate below the feet: with feet at 3.4 it tries 4, then 5.
        const double y = std::floor(body.min.y) + lift;
        world::Vector3d min{body.min.x, y, body.min.z};
        world::Vector3d max{body.max.x, y + tuning.height, body.max.z};
        if (!world.box_blocked(min, max)) {
            body.min = min;
            body.max = max;
            body.velocity = {};
            return true;
        }
    }
    body.velocity = {};
    body.on_ground = false;
    return false;
}

void sub_step(const world::VoxelWorld& world, PlayerBody& body, const BodyTuning& tuning, double h) {
    // The mean of the step's first and last speed: a free flight follows the exact parabola, so
    // a jump's height does not depend on the step length.
    const double vy = std::max(body.velocity.y - tuning.gravity * h, -tuning.terminal_speed);
    const world::Vector3d motion{body.velocity.x * h, (body.velocity.y + vy) / 2 * h, body.velocity.z * h};
    body.velocity.y = vy;
    const world::BoxMove move = world.move_box(body.min, body.max, motion);
    body.min = body.min + move.moved;
    body.max = body.max + move.moved;
    const bool blocked[3] = {move.blocked_x, move.blocked_y, move.blocked_z};
    for (int a = 0; a < 3; ++a)
        if (blocked[a]) settle_face(body, tuning, a, axis(motion, a));
    // Gravity pulls on a standing body too, so each sub-step presses it down and proves the ground
    // again. A block on the way up is a ceiling: the speed is lost but on_ground stays false.
    if (move.blocked_y) {
        body.on_ground = motion.y < 0;
        body.velocity.y = 0;
    } else if (motion.y < 0) {
        // Sinking freely means nothing is underfoot, as after walking off an edge.
        body.on_ground = false;
    }
}

}  // namespace

void PlayerBody::place_feet(world::Vector3d feet, const BodyTuning& tuning) {
    const double half = tuning.width / 2;
    min = {feet.x - half, feet.y, feet.z - half};
    max = {feet.x + half, feet.y + tuning.height, feet.z + half};
    velocity = {};
    on_ground = false;
}

bool PlayerBody::overlaps(world::Int3 cell) const {
    // Strict comparisons, so touching is not overlapping: feet at y = 4 do not overlap the cell at
    // y = 3.
    return min.x < cell.x + 1 && max.x > cell.x && min.y < cell.y + 1 && max.y > cell.y && min.z < cell.z + 1 &&
           max.z > cell.z;
}

// Yaw 0 faces +z and 90 faces +x; right_of gives +x and -z for the same angles.
world::Vector3d forward_of(double yaw_degrees) {
    const double yaw = yaw_degrees * std::numbers::pi / 180;
    return {std::sin(yaw), 0, std::cos(yaw)};
}

world::Vector3d right_of(double yaw_degrees) {
    const double yaw = yaw_degrees * std::numbers::pi / 180;
    return {std::cos(yaw), 0, -std::sin(yaw)};
}

void step_body(const world::VoxelWorld& world, PlayerBody& body, const BodyTuning& tuning, double yaw_degrees,
               MoveIntent intent, double dt) {
    // Written this way round so that a NaN is turned away as well as zero and negative times.
    if (!(dt > 0)) return;
    // Time beyond max_frame is dropped, not caught up later.
    dt = std::min(dt, tuning.max_frame);
    if (!free_from_solid(world, body, tuning)) return;

    double right = std::isfinite(intent.right) ? intent.right : 0;
    double forward = std::isfinite(intent.forward) ? intent.forward : 0;
    const double length = std::hypot(right, forward);
    // Only longer intents are shortened: (1, 1) becomes about (0.71, 0.71), so diagonals are no
    // faster, while a half-pressed stick still walks slowly.
    if (length > 1) {
        right /= length;
        forward /= length;
    }
    const double speed = intent.run ? tuning.run_speed : tuning.walk_speed;
    const world::Vector3d wish = (forward_of(yaw_degrees) * forward + right_of(yaw_degrees) * right) * speed;
    // Replaces the horizontal speed outright, on the ground and in the air; the vertical speed
    // carries over between frames.
    body.velocity.x = wish.x;
    body.velocity.z = wish.z;
    if (intent.jump && body.on_ground) {
        // The take-off speed that gravity uses up exactly at jump_height: gravity 18 and height 1
        // give 6.
        body.velocity.y = std::sqrt(2 * tuning.gravity * tuning.jump_height);
        body.on_ground = false;
    }
    // With max_step 0.02, a dt of 0.05 gives 3 equal steps. The small subtraction keeps a quotient
    // like 3.0000000001 from costing a fourth.
    const int steps = std::max(1, static_cast<int>(std::ceil(dt / tuning.max_step - 1e-9)));
    for (int i = 0; i < steps; ++i) sub_step(world, body, tuning, dt / steps);
}

}  // namespace player
