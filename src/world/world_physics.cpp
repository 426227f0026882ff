/*
 * Keeps a physics copy of the loaded chunks and carries bodies, poses and contacts between it and
 * the world. Chunk and voxel events only queue a chunk coordinate; flush_chunks turns the queue
 * into solid shapes before a body is added and before each step, so both meet the current voxels.
 * Positions are converted between engine space and world cells on the way, while velocities and
 * rotations pass through unchanged. Throwing a body through VoxelWorld creates the physics object
 * when there is none; its other methods here then do nothing or answer false, empty or zero.
 */
#include "world/world_physics.h"

#include <bit>
#include <cmath>
#include <string>

#include "platform/engine/component.h"
#include "platform/engine/log.h"
#include "platform/engine/object.h"
#include "world/placeholders.h"
#include "world/world_internals.h"

namespace world {

namespace {

physics::PhysicsSettings settings_around(const VoxelWorld& world) {
    physics::PhysicsSettings s;
    // Bullet works in floats: its zero sits at the chunk of the anchor when physics starts.
    const Int3 c = VoxelWorld::chunk_coord(world.anchor());
    // An anchor in chunk (3, 0, -2) gives the origin (48, 0, -32); y stays at zero whatever the
    // anchor's height.
    s.origin = {c.x * 16.0, 0.0, c.z * 16.0};
    return s;
}

// The owner's path, and the template file it was built from when it was.
std::string owner_name(const engine::Object* owner) {
    const engine::GameObject* object = dynamic_cast<const engine::GameObject*>(owner);
    // A component is named by the game object that carries it. A null owner fails both casts and
    // ends as "(no object)".
    if (auto* component = dynamic_cast<const engine::Component*>(owner)) object = &component->game_object();
    if (!object) return "(no object)";
    const std::string named = "'" + object->path() + "'";
    return object->source_template().empty() ? named : named + " (template " + object->source_template() + ")";
}

}  // namespace

WorldPhysics::WorldPhysics(VoxelWorld& world) : world_(world), physics_(settings_around(world)) {
    // Chunks loaded before this listener existed sent it no event, so they are queued here; later
    // ones come through on_chunk_loaded.
    for (auto& [key, column] : WorldInternals::impl(world).columns)
        for (auto& chunk : column->chunks) mark(chunk->coord);
    world_.add_listener(this);
}

WorldPhysics::~WorldPhysics() { world_.remove_listener(this); }

uint64_t WorldPhysics::key(Int3 c) {
    // Packs 21 bits per axis: x from bit 42, y from bit 21, z from bit 0. The mask cuts off the
    // sign extension, so -1 becomes 0x1FFFFF and cannot spill into the next axis. Coordinates
    // 2097152 apart on one axis would share a key.
    return (static_cast<uint64_t>(static_cast<uint32_t>(c.x) & 0x1FFFFFu) << 42) |
           (static_cast<uint64_t>(static_cast<uint32_t>(c.y) & 0x1FFFFFu) << 21) |
           (static_cast<uint64_t>(static_cast<uint32_t>(c.z) & 0x1FFFFFu));
}

void WorldPhysics::mark(Int3 chunk) {
    // The set keeps the list free of duplicates: ten voxels changed in one chunk cost one new
    // shape at the next flush.
    if (changed_keys_.insert(key(chunk)).second) changed_.push_back(chunk);
}

void WorldPhysics::on_chunk_unloaded(Int3 chunk) {
    // Set and list must lose the entry together, or a chunk that comes back before the flush would
    // be queued twice or not at all.
    if (changed_keys_.erase(key(chunk))) std::erase(changed_, chunk);
    physics_.remove_chunk({chunk.x, chunk.y, chunk.z});
}

// Opaque voxels from the chunk's occupancy rows, plus the cutout ones (leaves, glass) among
// its translucent rows; water is not solid.
physics::SolidChunk WorldPhysics::solids_of(const Chunk& chunk) const {
    physics::SolidChunk solids;
    solids.coord = {chunk.coord.x, chunk.coord.y, chunk.coord.z};
    solids.rows = chunk.opaque_rows();
    const auto& translucent = chunk.translucent_rows();
    for (int row = 0; row < 256; ++row) {
        // Each pass clears the lowest set bit, so the loop runs once per translucent voxel:
        // 0b10100 gives x = 2, then x = 4, then ends.
        for (uint16_t bits = translucent[static_cast<size_t>(row)]; bits; bits &= static_cast<uint16_t>(bits - 1)) {
            const int x = std::countr_zero(bits);
            const VoxelDefinition* d = world_.definition(chunk.voxel(row * 16 + x).type_index);
            if (d && d->render_type == RenderType::Cutout) solids.rows[static_cast<size_t>(row)] |= static_cast<uint16_t>(1u << x);
        }
    }
    return solids;
}

void WorldPhysics::flush_chunks() {
    for (Int3 c : changed_)
        if (const Chunk* chunk = world_.get_chunk_at(c)) physics_.set_chunk(solids_of(*chunk));
    changed_.clear();
    changed_keys_.clear();
}

world::Vector3d WorldPhysics::to_physics(engine::Vector3 p) const {
    const Vector3d w = world_.to_world_position(p);
    return {w.x, w.y, w.z};
}

BodyId WorldPhysics::throw_body(const ThrownBody& body, ContactHandler on_first_contact) {
    flush_chunks();
    physics::GrenadeDesc desc;
    desc.center = to_physics(body.position);
    desc.velocity = {body.velocity.x, body.velocity.y, body.velocity.z};
    desc.radius = body.radius;
    desc.mass = body.mass;
    desc.restitution = body.bounciness;
    const BodyId id = physics_.add_grenade(desc);
    // Zero is the failure id. The handler is then dropped unstored and will not run.
    if (id == 0) {
        engine::log_warning("thrown body of " + owner_name(body.owner) + " not spawned: " + physics_.last_error(), body.owner);
        return 0;
    }
    if (on_first_contact) contact_handlers_.emplace(id, std::move(on_first_contact));
    return id;
}

BodyId WorldPhysics::add_dynamic_voxel(Vector3d center, engine::Vector3 velocity, uint64_t user, std::string& error) {
    flush_chunks();
    physics::DynamicVoxelDesc desc;
    desc.center = {center.x, center.y, center.z};
    desc.velocity = {velocity.x, velocity.y, velocity.z};
    desc.user = user;
    const BodyId id = physics_.add_dynamic_voxel(desc);
    if (id == 0) error = physics_.last_error();
    return id;
}

bool WorldPhysics::remove_body(BodyId body) {
    // A handler run by step may remove another body whose contact comes later in the same batch;
    // with its entry gone, that contact is passed over.
    contact_handlers_.erase(body);
    return physics_.remove_body(body);
}

std::optional<BodyPose> WorldPhysics::pose(BodyId body) const {
    const auto state = physics_.body_state(body);
    if (!state) return std::nullopt;
    BodyPose pose;
    pose.position = world_.to_engine_position({state->center.x, state->center.y, state->center.z});
    pose.rotation = {state->rotation.x, state->rotation.y, state->rotation.z, state->rotation.w};
    pose.velocity = {state->linear_velocity.x, state->linear_velocity.y, state->linear_velocity.z};
    pose.at_rest = state->at_rest;
    return pose;
}

void WorldPhysics::step(float dt) {
    flush_chunks();
    physics_.step(dt);
    for (const physics::FirstContact& contact : physics_.take_first_contacts()) {
        auto it = contact_handlers_.find(contact.body);
        if (it == contact_handlers_.end()) continue;
        // Once per body: the handler leaves the table before it runs (it may remove the body).
        ContactHandler handler = std::move(it->second);
        // The handler may also throw a new body, whose entry can rehash the table and invalidate
        // the iterator, so `it` is finished with before the call.
        contact_handlers_.erase(it);
        handler({contact.body, world_.to_engine_position({contact.point.x, contact.point.y, contact.point.z})});
    }
}

}  // namespace world

namespace world {

WorldPhysics& physics_of(VoxelWorld& world) {
    auto& physics = WorldInternals::impl(world).physics;
    if (!physics) physics = std::make_unique<WorldPhysics>(world);
    return *physics;
}

BodyId VoxelWorld::throw_body(const ThrownBody& body, ContactHandler on_first_contact) {
    return physics_of(*this).throw_body(body, std::move(on_first_contact));
}

bool VoxelWorld::remove_body(BodyId body) { return impl_->physics && impl_->physics->remove_body(body); }

std::optional<BodyPose> VoxelWorld::body_pose(BodyId body) const {
    return impl_->physics ? impl_->physics->pose(body) : std::nullopt;
}

void VoxelWorld::step_physics(float dt) {
    if (!impl_->physics) return;
    impl_->physics->step(dt);
    // Comes after the step, when the bodies have moved and the contact handlers have run.
    if (impl_->placeholders) impl_->placeholders->after_step();
}

size_t VoxelWorld::body_count() const { return impl_->physics ? impl_->physics->body_count() : 0; }

}  // namespace world
