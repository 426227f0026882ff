/*
 * Turns held keys and mouse motion into movement of the component's own transform, then gives the
 * resulting pose to the live voxel world. The pose goes out in late_update, after update has moved
 * the transform, so the world gets this frame's position rather than the last one. Disabling the
 * component clears the world's camera again.
 */
#include "voxel/free_fly_camera.h"

#include <algorithm>

#include "platform/engine/input.h"
#include "platform/engine/time.h"
#include "platform/world/settings.h"
#include "platform/world/voxel_world.h"

using engine::Key;
using engine::Vector3;

namespace {

float axis(Key positive, Key negative) {
    return (engine::get_key(positive) ? 1.0f : 0.0f) - (engine::get_key(negative) ? 1.0f : 0.0f);
}

}  // namespace

void FreeFlyCamera::update() {
    engine::Transform& t = transform();
    if (engine::get_mouse_button(0) || engine::get_mouse_button(1)) {
        engine::Vector2 d = engine::mouse_delta();
        Vector3 e = t.local_euler_angles;
        // Pitch: positive x looks down; moving the mouse up looks up.
        e.x = std::clamp(e.x - d.y * degrees_per_pixel, -89.0f, 89.0f);
        e.y += d.x * degrees_per_pixel;
        t.local_euler_angles = e;
    }
    Vector3 move = t.forward() * axis(Key::W, Key::S) + t.right() * axis(Key::D, Key::A);
    // Rise and sink follow the y axis, not the camera's tilt. The clamp makes Space and E held
    // together count as one key.
    move += Vector3{0, std::clamp(axis(Key::Space, Key::Q) + axis(Key::E, Key::C), -1.0f, 1.0f), 0};
    // Opposite keys cancel to nothing; leaving here keeps a zero vector from being normalized
    // below.
    if (move.magnitude() < 1e-4f) return;
    // Unscaled time keeps the flight speed the same when game time is slowed or paused.
    float step = speed * (engine::get_key(Key::LeftShift) ? fast_factor : 1.0f) * engine::unscaled_delta_time();
    // W with D adds up to a length of about 1.41; normalizing makes diagonal flight no faster than
    // straight flight.
    t.local_position += move.normalized() * step;
}

void FreeFlyCamera::late_update() {
    world::VoxelWorld* w = world::VoxelWorld::instance();
    if (!w) return;
    world::CameraView view;
    view.position = transform().position();
    view.forward = transform().forward();
    view.up = transform().up();
    view.vertical_fov_degrees = vertical_fov_degrees;
    view.near_plane = near_plane;
    view.far_plane = far_plane;
    // The renderer uses the window's aspect; the world only uses the view for priorities.
    w->set_camera(view);
}

void FreeFlyCamera::on_disable() {
    if (world::VoxelWorld* w = world::VoxelWorld::instance()) w->set_camera(std::nullopt);
}

void FreeFlyCamera::bind(engine::TypeBinder<FreeFlyCamera>& b) {
    b.setting("speed", &FreeFlyCamera::speed).setting("verticalFov", &FreeFlyCamera::vertical_fov_degrees);
}
