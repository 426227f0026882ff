// The first-person player of the gameplay scene: walks, runs, jumps and falls through the voxel
// world (player_body.h), looks with the mouse, digs the voxel under the crosshair and places the
// inventory's selected voxel on the face it points at. The object is the player's eye: its
// transform follows the body and it is the voxel world's camera while enabled.
//
// Input, read every frame while the game's time runs:
//   W A S D / arrows and the touch kit's Horizontal and Vertical axes (its joystick) walk,
//   left Shift runs, Space or the kit's "Jump" button jumps, the mouse turns (pitch clamped; the
//   window reports the gamepad's right stick as mouse motion; the settings panel's sensitivity
//   scales it and its invert look turns pitch round),
//   the left mouse button held (or a tap of the kit's "Dig" button) digs, the right mouse button or the
//   kit's "Place" button places.
// The camera's field of view is the settings panel's, else verticalFov. Each placement and each
// voxel dug out is logged. Scripts drive the same actions through the public members below.
// Called on the main thread.
#pragma once

#include <optional>

#include "platform/engine/component.h"
#include "platform/engine/ref.h"
#include "platform/engine/registry.h"
#include "platform/world/definition.h"
#include "platform/world/physics.h"
#include "platform/world/types.h"
#include "platform/world/voxel_world.h"
#include "voxel/player/player_body.h"

namespace player {

class PlayerInventory;

enum class PlaceResult { Placed, NoWorld, NoTarget, InsidePlayer, Refused };
const char* describe(PlaceResult result);

class PlayerController : public engine::Component {
public:
    float walkSpeed = 4.3f;
    float runSpeed = 7.0f;
    float jumpHeight = 1.25f;
    float gravity = 30;
    float lookDegreesPerPixel = 0.15f;
    float reach = 6;               // how far the crosshair picks voxels
    int digDamage = 10;            // resistance points taken per hit
    float digInterval = 0.25f;     // seconds of held digging between hits
    bool spawnOnSurface = true;    // start standing on the ground below the scene's position
    float verticalFov = 70;
    engine::Ref<PlayerInventory> inventory;

    // Look direction in degrees: yaw 0 looks along +z and grows towards +x; pitch grows looking
    // down, clamped to +-89.
    float yaw() const { return yaw_; }
    float pitch() const { return pitch_; }
    void look(float yaw_degrees, float pitch_degrees);

    // Whether the body is in the world yet (it enters at the first frame with a world).
    bool in_world() const { return in_world_; }
    const PlayerBody& body() const { return body_; }
    BodyTuning tuning() const;

    // The voxel under the crosshair and the face the crosshair enters it through.
    std::optional<world::VoxelHit> pick() const;

    // Scripted controls: walk (right, forward) until cleared, a jump at the next frame, digging
    // held until released.
    void set_scripted_walk(std::optional<std::pair<double, double>> walk) { scripted_walk_ = walk; }
    void request_jump() { jump_requested_ = true; }
    void set_scripted_dig(bool held) { scripted_dig_ = held; }

    // Places a voxel of the definition on the face under the crosshair, never inside the body.
    PlaceResult place(world::VoxelDefinition* definition);
    // Voxels placed since the scene started.
    int placed_count() const { return placed_; }

    static void bind(engine::TypeBinder<PlayerController>& b);

protected:
    void update() override;
    void late_update() override;
    void on_disable() override;

private:
    void publish_camera(world::VoxelWorld& w);
    void enter_world(world::VoxelWorld& w);
    MoveIntent read_intent();
    void dig(world::VoxelWorld& w, bool held, bool tapped, float dt);
    void follow_body(const world::VoxelWorld& w);

    PlayerBody body_;
    bool in_world_ = false;
    float yaw_ = 0;
    float pitch_ = 0;
    std::optional<std::pair<double, double>> scripted_walk_;
    bool jump_requested_ = false;
    bool scripted_dig_ = false;
    std::optional<world::Int3> dig_lock_;   // dug on without a held button (a kit tap)
    float dig_wait_ = 0;   // seconds of held digging until the next hit
    float dig_interval_scale_ = 1;   // the test seam's (test_dig_interval_scale)
    int placed_ = 0;
};

// A test seam: the environment variable BRICKYARD_TEST_DIG_INTERVAL_SCALE (a factor above 0, at
// most 100) stretches the pause between dig hits, so a test can replay a recorded session on a
// game that digs differently and see where it diverges. 1 when unset or malformed.
inline constexpr const char* kTestDigIntervalScale = "BRICKYARD_TEST_DIG_INTERVAL_SCALE";
float test_dig_interval_scale();

}  // namespace player
