/*
 * Throws a grenade along the camera's view when G is pressed. update() handles the key and the
 * camera, while ThrowGrenade() does the launch from any start and direction, so it can be used
 * without the component.
 */
#include "voxel/demos/grenade_thrower.h"

#include <cmath>

#include "platform/engine/input.h"
#include "platform/engine/scene.h"
#include "platform/world/components.h"
#include "platform/world/voxel_world.h"

namespace BrickwiseDemos {

engine::GameObject* ThrowGrenade(engine::Vector3 from, engine::Vector3 direction, float speed, const std::string& grenade_template) {
    const float length = std::sqrt(direction.x * direction.x + direction.y * direction.y + direction.z * direction.z);
    // Written as !(length > 0) so that a NaN length is rejected too. Checking before the template
    // is built means a bad direction leaves no object behind.
    if (!(length > 0) || !std::isfinite(length)) return nullptr;
    const engine::Vector3 d{direction.x / length, direction.y / length, direction.z / length};
    engine::GameObject* grenade = engine::instantiate(grenade_template);
    if (!grenade) return nullptr;
    // Half a voxel ahead, so it leaves the thrower's own box.
    grenade->transform().set_position({from.x + d.x * 0.6f, from.y + d.y * 0.6f, from.z + d.z * 0.6f});
    // The extra 2 upwards lobs the throw: direction (0, 0, 1) at speed 10 gives (0, 2, 10). A
    // template without a body is still placed and returned, but gets no velocity.
    if (auto* body = grenade->get_component<world::PhysicsBody>()) body->velocity = {d.x * speed, d.y * speed + 2, d.z * speed};
    return grenade;
}

void GrenadeThrower::bind(engine::TypeBinder<GrenadeThrower>& b) {
    b.setting("grenadeTemplate", &GrenadeThrower::grenadeTemplate).setting("throwSpeed", &GrenadeThrower::throwSpeed);
}

void GrenadeThrower::update() {
    if (!engine::get_key_down(engine::Key::G)) return;
    world::VoxelWorld* w = world::VoxelWorld::instance();
    if (!w || !w->camera()) return;
    ThrowGrenade(w->camera()->position, w->camera()->forward, throwSpeed, grenadeTemplate);
}

}  // namespace BrickwiseDemos
