/*
 * Keeps a component's transform on a crowd agent that lives in the voxel world. update joins
 * whichever world is current, joins again after the mesh under the agent is lost, and copies the
 * agent's position back. An agent index means something only in the world that gave it, so it is
 * used through live_world or after update has matched the worlds.
 */
#include "platform/engine/registry.h"
#include "platform/world/components.h"
#include "platform/world/types.h"
#include "platform/world/voxel_world.h"

namespace world {

void NavigationAgent::bind(engine::TypeBinder<NavigationAgent>& b) { b.setting("speed", &NavigationAgent::speed); }

VoxelWorld* NavigationAgent::live_world() const {
    VoxelWorld* w = VoxelWorld::instance();
    // A new world may sit at the old one's address, so the life token is checked besides the
    // pointer.
    return w && w == world_ && !world_life_.expired() ? w : nullptr;
}

bool NavigationAgent::set_destination(engine::Vector3 target) {
    // Kept even when the answer is false, so that update can apply it on joining.
    pending_destination_ = target;
    VoxelWorld* w = VoxelWorld::instance();
    if (!w) return false;
    const Vector3d t = w->to_world_position(target);
    if (w == live_world() && agent_ >= 0) return w->set_navigation_destination(agent_, t);
    return w->nearest_navigation_point(t).has_value();
}

engine::Vector3 NavigationAgent::position() const { return transform().position(); }

engine::Vector3 NavigationAgent::velocity() const {
    VoxelWorld* w = live_world();
    if (!w || agent_ < 0) return {};
    const Vector3d v = w->navigation_agent_velocity(agent_);
    return {static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)};
}

void NavigationAgent::update() {
    VoxelWorld* w = VoxelWorld::instance();
    if (w && w != live_world()) {
        // The world this agent walked in is gone (or another one came): join the new one.
        world_ = w;
        world_life_ = w->life_token();
        agent_ = -1;
    }
    if (!w) return;
    if (agent_ >= 0 && !w->navigation_agent_on_mesh(agent_)) {
        // The ground under it unloaded: join again where it stands once there is mesh there.
        w->remove_navigation_agent(agent_);
        agent_ = -1;
    }
    if (agent_ < 0) {
        // The speed is passed only on joining; a later change takes effect at the next join.
        agent_ = w->add_navigation_agent(w->to_world_position(transform().position()), speed);
        if (agent_ < 0) return;
        if (pending_destination_) w->set_navigation_destination(agent_, w->to_world_position(*pending_destination_));
    }
    transform().set_position(w->to_engine_position(w->navigation_agent_position(agent_)));
}

void NavigationAgent::on_disable() { leave(); }

// The pending destination stays, so a later update joins again and heads for it.
void NavigationAgent::leave() {
    if (VoxelWorld* w = live_world(); w && agent_ >= 0) w->remove_navigation_agent(agent_);
    agent_ = -1;
}

}  // namespace world
