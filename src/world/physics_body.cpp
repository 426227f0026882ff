/*
 * Throws a body into the current voxel world on start, moves the transform to the body's pose on
 * update, and removes the body on destruction. Contact arrives through a shared flag: the world's
 * callback only raises it, and a later update runs the handlers, once.
 */
#include "platform/engine/registry.h"
#include "platform/world/components.h"
#include "platform/world/physics.h"
#include "platform/world/voxel_world.h"

namespace world {

void PhysicsBody::bind(engine::TypeBinder<PhysicsBody>& b) {
    b.setting("velocity", &PhysicsBody::velocity)
        .setting("radius", &PhysicsBody::radius)
        .setting("mass", &PhysicsBody::mass)
        .setting("bounciness", &PhysicsBody::bounciness);
}

void PhysicsBody::add_first_contact_handler(std::function<void()> handler) { handlers_.push_back(std::move(handler)); }

void PhysicsBody::start() {
    world_ = VoxelWorld::instance();
    if (!world_) return;
    world_life_ = world_->life_token();
    ThrownBody body;
    body.position = transform().position();
    body.velocity = velocity;
    body.radius = radius;
    body.mass = mass;
    body.bounciness = bounciness;
    body.owner = &game_object();
    // Held weakly, so a contact reported after this component is gone has no flag to write.
    std::weak_ptr<bool> touched = touched_;
    body_ = world_->throw_body(body, [touched](const BodyContact&) {
        if (auto flag = touched.lock()) *flag = true;
    });
    refused_ = body_ == 0;
}

void PhysicsBody::update() {
    // A later world could sit at the same address, so the life token is checked besides the
    // pointer.
    if (!body_ || world_ != VoxelWorld::instance() || world_life_.expired()) return;
    if (const std::optional<BodyPose> pose = world_->body_pose(body_)) transform().set_position(pose->position);
    if (*touched_ && !contact_handled_) {
        contact_handled_ = true;
        const auto handlers = handlers_;
        for (const auto& h : handlers) h();
    }
}

void PhysicsBody::on_destroy() {
    if (body_ && world_ && world_ == VoxelWorld::instance() && !world_life_.expired()) world_->remove_body(body_);
    body_ = 0;
}

}  // namespace world
