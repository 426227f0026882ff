#include "voxel/player/player_controller.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <string>

#include "voxel/graphics_settings.h"
#include "platform/engine/input.h"
#include "platform/engine/log.h"
#include "platform/engine/time.h"
#include "platform/touch_input.h"
#include "voxel/player/player_inventory.h"
#include "voxel/rayd.h"

namespace player {
namespace {

using engine::Key;

constexpr float kPitchLimit = 89;

float key_axis(Key positive, Key positive2, Key negative, Key negative2) {
    const bool plus = engine::get_key(positive) || engine::get_key(positive2);
    const bool minus = engine::get_key(negative) || engine::get_key(negative2);
    return (plus ? 1.0f : 0.0f) - (minus ? 1.0f : 0.0f);
}

world::Vector3d cell_centre(world::Int3 cell) { return {cell.x + 0.5, cell.y + 0.5, cell.z + 0.5}; }

std::string cell_text(world::Int3 cell) {
    return std::to_string(cell.x) + " " + std::to_string(cell.y) + " " + std::to_string(cell.z);
}

engine::Vector3 to_vector3(world::Vector3d v) {
    return {static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)};
}

// The look direction of a yaw and pitch, as the engine's transform turns +z.
world::Vector3d look_direction(double yaw_degrees, double pitch_degrees) {
    const double yaw = yaw_degrees * std::numbers::pi / 180, pitch = pitch_degrees * std::numbers::pi / 180;
    return {std::sin(yaw) * std::cos(pitch), -std::sin(pitch), std::cos(yaw) * std::cos(pitch)};
}

// The voxel rotation (0 forward, 1 right, 2 back, 3 left) nearest the player's yaw.
int rotation_of(float yaw) {
    const int quarter = static_cast<int>(std::lround(yaw / 90.0f));
    return ((quarter % 4) + 4) % 4;
}

}  // namespace

const char* describe(PlaceResult result) {
    switch (result) {
        case PlaceResult::Placed: return "placed";
        case PlaceResult::NoWorld: return "there is no voxel world";
        case PlaceResult::NoTarget: return "there is no voxel face under the crosshair within reach";
        case PlaceResult::InsidePlayer: return "the place is inside the player";
        case PlaceResult::Refused: return "the world refused the placement";
    }
    return "";
}

void PlayerController::bind(engine::TypeBinder<PlayerController>& b) {
    b.setting("walkSpeed", &PlayerController::walkSpeed)
        .setting("runSpeed", &PlayerController::runSpeed)
        .setting("jumpHeight", &PlayerController::jumpHeight)
        .setting("gravity", &PlayerController::gravity)
        .setting("lookDegreesPerPixel", &PlayerController::lookDegreesPerPixel)
        .setting("reach", &PlayerController::reach)
        .setting("digDamage", &PlayerController::digDamage)
        .setting("digInterval", &PlayerController::digInterval)
        .setting("spawnOnSurface", &PlayerController::spawnOnSurface)
        .setting("verticalFov", &PlayerController::verticalFov)
        .setting("inventory", &PlayerController::inventory);
}

BodyTuning PlayerController::tuning() const {
    BodyTuning t;
    t.walk_speed = walkSpeed;
    t.run_speed = runSpeed;
    t.jump_height = jumpHeight;
    t.gravity = gravity;
    return t;
}

void PlayerController::look(float yaw_degrees, float pitch_degrees) {
    if (std::isfinite(yaw_degrees)) yaw_ = std::fmod(yaw_degrees, 360.0f);
    if (std::isfinite(pitch_degrees)) pitch_ = std::clamp(pitch_degrees, -kPitchLimit, kPitchLimit);
    transform().local_euler_angles = {pitch_, yaw_, 0};
    // A turn is seen at once by whatever reads the camera next (a throw in the same frame).
    if (world::VoxelWorld* w = world::VoxelWorld::instance(); w && in_world_) publish_camera(*w);
}

// The body enters at the scene's position of the eye; on the surface below it when asked, the
// columns under the box generated at once so that the ground is there to stand on.
void PlayerController::enter_world(world::VoxelWorld& w) {
    dig_interval_scale_ = test_dig_interval_scale();
    const BodyTuning t = tuning();
    const engine::Vector3 euler = transform().local_euler_angles;
    look(euler.y, euler.x);
    world::Vector3d feet = w.to_world_position(transform().position()) - world::Vector3d{0, t.eye_height, 0};
    body_.place_feet(feet, t);
    if (spawnOnSurface) {
        for (double x : {body_.min.x, body_.max.x})
            for (double z : {body_.min.z, body_.max.z}) w.get_chunk({x, 0, z}, true);
        const double top = w.settings().height_chunks * world::kChunkSize;
        body_.place_feet({feet.x, top, feet.z}, t);
        const world::BoxMove drop = w.move_box(body_.min, body_.max, {0, -top - 1, 0});
        body_.place_feet({feet.x, top + drop.moved.y, feet.z}, t);
        body_.on_ground = drop.blocked_y;
    }
    in_world_ = true;
    const world::Vector3d at = body_.feet();
    engine::log_info("Player entered the world at " + std::to_string(at.x) + " " + std::to_string(at.y) + " " +
                         std::to_string(at.z),
                     &game_object());
}

MoveIntent PlayerController::read_intent() {
    MoveIntent intent;
    double right = key_axis(Key::D, Key::Right, Key::A, Key::Left);
    double forward = key_axis(Key::W, Key::Up, Key::S, Key::Down);
    const bool kit = touch::has_kit();
    if (kit) {
        // The desktop kit reports the same keys on its axes: the larger of the two counts.
        const double stick_x = touch::kit().axis("Horizontal"), stick_y = touch::kit().axis("Vertical");
        if (std::fabs(stick_x) > std::fabs(right)) right = stick_x;
        if (std::fabs(stick_y) > std::fabs(forward)) forward = stick_y;
    }
    if (scripted_walk_) {
        right = scripted_walk_->first;
        forward = scripted_walk_->second;
    }
    intent.right = right;
    intent.forward = forward;
    intent.run = engine::get_key(Key::LeftShift);
    intent.jump = jump_requested_ || engine::get_key_down(Key::Space) || (kit && touch::kit().button_down("Jump"));
    jump_requested_ = false;
    return intent;
}

std::optional<world::VoxelHit> PlayerController::pick() const {
    const world::VoxelWorld* w = world::VoxelWorld::instance();
    if (!w || !in_world_) return std::nullopt;
    const world::Vector3d dir = look_direction(yaw_, pitch_);
    const Brickwise::Rayd ray(body_.eye(tuning()), to_vector3(dir));
    std::optional<world::VoxelHit> hit = Brickwise::Raycast(*w, ray, reach);
    // Standing inside a voxel is no aim: nothing is under the crosshair then.
    if (hit && hit->distance <= 0) return std::nullopt;
    return hit;
}

PlaceResult PlayerController::place(world::VoxelDefinition* definition) {
    world::VoxelWorld* w = world::VoxelWorld::instance();
    if (!w || !in_world_) return PlaceResult::NoWorld;
    const std::optional<world::VoxelHit> hit = pick();
    if (!hit) return PlaceResult::NoTarget;
    if (body_.overlaps(hit->before)) {
        engine::log_info("Placement refused: the place is inside the player", &game_object());
        return PlaceResult::InsidePlayer;
    }
    world::PlaceOptions options;
    options.rotation = rotation_of(yaw_);
    options.play_sound = true;
    if (!definition || !w->place_voxel(cell_centre(hit->before), definition, {}, options)) return PlaceResult::Refused;
    ++placed_;
    engine::log_info("Player placed " + definition->name + " at " + cell_text(hit->before), &game_object());
    return PlaceResult::Placed;
}

float test_dig_interval_scale() {
    const char* text = std::getenv(kTestDigIntervalScale);
    if (!text || !*text) return 1;
    char* end = nullptr;
    const float scale = std::strtof(text, &end);
    return *end == '\0' && scale > 0 && scale <= 100 ? scale : 1;
}

// Held digging hits the voxel under the crosshair at once and then every digInterval, moving on
// to whatever voxel the crosshair is on (after a break, the next hit waits one interval). A tap
// of the kit's "Dig" button (its on-screen button cannot be held) digs on until that voxel
// breaks or the crosshair leaves it. Each hit goes through the world's damage, so its events
// (and the crack steps drawn from them) follow the voxel's resistance down to its removal.
void PlayerController::dig(world::VoxelWorld& w, bool held, bool tapped, float dt) {
    const std::optional<world::VoxelHit> hit = pick();
    if (tapped && hit) dig_lock_ = hit->voxel;
    if (dig_lock_ && (!hit || !(hit->voxel == *dig_lock_))) dig_lock_.reset();
    if (!hit || !(held || dig_lock_)) {
        dig_wait_ = 0;
        return;
    }
    dig_wait_ -= dt;
    if (dig_wait_ > 0) return;
    dig_wait_ += digInterval * dig_interval_scale_;
    if (w.damage_voxel(cell_centre(hit->voxel), std::max(1, digDamage))) {
        engine::log_info("Player dug out the voxel at " + cell_text(hit->voxel), &game_object());
        dig_lock_.reset();
        dig_wait_ = digInterval * dig_interval_scale_;
    }
}

void PlayerController::follow_body(const world::VoxelWorld& w) {
    transform().local_position = w.to_engine_position(body_.eye(tuning()));
    transform().local_euler_angles = {pitch_, yaw_, 0};
}

void PlayerController::update() {
    world::VoxelWorld* w = world::VoxelWorld::instance();
    if (!w) return;
    if (!in_world_) enter_world(*w);
    const float dt = engine::delta_time();
    if (dt > 0) {
        // The settings panel's sensitivity and invert look scale the mouse (and the gamepad's
        // right stick, which the window reports as mouse motion).
        const engine::Vector2 mouse = engine::mouse_delta();
        const float turn = lookDegreesPerPixel * graphics::mouse_sensitivity();
        const float pitch_turn = graphics::invert_look() ? -turn : turn;
        look(yaw_ + mouse.x * turn, pitch_ - mouse.y * pitch_turn);
        step_body(*w, body_, tuning(), yaw_, read_intent(), dt);
        const bool kit = touch::has_kit();
        dig(*w, scripted_dig_ || engine::get_mouse_button(0), kit && touch::kit().button_down("Dig"), dt);
        if (engine::get_mouse_button_down(1) || (kit && touch::kit().button_down("Place"))) {
            PlayerInventory* bag = inventory.get();
            if (bag) place(bag->selected_definition());
        }
    }
    follow_body(*w);
}

void PlayerController::late_update() {
    world::VoxelWorld* w = world::VoxelWorld::instance();
    if (!w || !in_world_) return;
    publish_camera(*w);
}

// The world's main camera is the player's eye: streaming, culling and whatever is thrown from
// the camera read it.
void PlayerController::publish_camera(world::VoxelWorld& w) {
    world::CameraView view;
    view.position = transform().position();
    view.forward = to_vector3(look_direction(yaw_, pitch_));
    view.up = transform().up();
    view.vertical_fov_degrees = graphics::field_of_view(verticalFov);
    view.near_plane = 0.05f;
    w.set_camera(view);
}

void PlayerController::on_disable() {
    if (world::VoxelWorld* w = world::VoxelWorld::instance()) w->set_camera(std::nullopt);
}

}  // namespace player
