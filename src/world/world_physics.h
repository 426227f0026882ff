// The world's binding to the physics module: every loaded chunk's solid voxels as a static
// shape, the bodies thrown into the world and the dynamic voxels, stepped by
// VoxelWorld::step_physics. Made at the first use of physics, so worlds that never use it pay
// nothing. Main thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/world/chunk.h"
#include "platform/world/definition.h"
#include "platform/world/listener.h"
#include "platform/world/physics.h"
#include "platform/world/types.h"
#include "platform/world/voxel_world.h"
#include "world/physics/physics_world.h"

namespace world {

class WorldPhysics final : public WorldListener {
public:
    explicit WorldPhysics(VoxelWorld& world);
    ~WorldPhysics() override;
    WorldPhysics(const WorldPhysics&) = delete;
    WorldPhysics& operator=(const WorldPhysics&) = delete;

    BodyId throw_body(const ThrownBody& body, ContactHandler on_first_contact);
    // A unit box standing for a voxel taken out of the grid (the caller empties the cell
    // first). 0, and the reason in `error`, when it cannot be made.
    BodyId add_dynamic_voxel(Vector3d center, engine::Vector3 velocity, uint64_t user, std::string& error);
    bool remove_body(BodyId body);
    std::optional<BodyPose> pose(BodyId body) const;
    size_t body_count() const { return physics_.body_count(); }
    // Brings changed chunks' shapes up to date, steps, then runs the first-contact handlers.
    void step(float dt);
    // Dynamic voxels that came to rest since the last call, in voxel-world cells.
    std::vector<physics::RestingVoxel> take_resting_voxels() { return physics_.take_resting_voxels(); }
    // The shapes of every changed chunk, now (before a body is placed among them).
    void flush_chunks();

    void on_chunk_loaded(const Chunk& chunk) override { mark(chunk.coord); }
    void on_chunk_unloaded(Int3 chunk) override;
    void on_voxel_placed(Vector3d position, const VoxelDefinition&, bool) override { mark_at(position); }
    void on_voxel_cleared(Vector3d position, const VoxelDefinition&) override { mark_at(position); }
    void on_voxel_destroyed(Vector3d position, const VoxelDefinition&, bool, bool) override { mark_at(position); }

private:
    static uint64_t key(Int3 c);
    void mark(Int3 chunk);
    void mark_at(Vector3d position) { mark(VoxelWorld::chunk_coord(position)); }
    physics::SolidChunk solids_of(const Chunk& chunk) const;
    world::Vector3d to_physics(engine::Vector3 engine_position) const;

    VoxelWorld& world_;
    physics::PhysicsWorld physics_;
    std::vector<Int3> changed_;
    std::unordered_set<uint64_t> changed_keys_;
    std::unordered_map<BodyId, ContactHandler> contact_handlers_;
};

}  // namespace world
