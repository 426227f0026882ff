// Rigid bodies for the voxel world, on Bullet: dynamic voxels (unit boxes that fall, collide
// with the static voxel grid and with one another, and come to rest) and grenades (small
// thrown spheres that report their first contact). The static grid is one collision shape per
// chunk, built from a plain solid-voxel grid.
//
// Plain structs only (and the contracts' vector types): the module knows nothing of the engine's
// objects or of the world's chunks, so the caller copies a chunk's solid voxels into a
// SolidChunk when the chunk loads or changes.
// Positions are voxel-world positions (doubles); Bullet works in floats relative to an origin
// fixed at construction, so precision stays even far from the world's zero.
//
// Threads. build_chunk_shape is thread-safe (it touches no world) and may run on a worker;
// every PhysicsWorld member is called on one thread (the main thread, from the fixed step).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/math.h"
#include "platform/world/types.h"

namespace physics {

struct Quat {
    float x = 0, y = 0, z = 0, w = 1;
};
struct Cell {
    int32_t x = 0, y = 0, z = 0;
    friend bool operator==(Cell, Cell) = default;
};

inline constexpr int kChunkSize = 16;

// Which voxels of one 16 x 16 x 16 chunk are solid: row (y * 16 + z), bit x, the layout of
// the world's occupancy rows. Voxel (x, y, z) of chunk c spans [16 c.x + x, 16 c.x + x + 1)
// and so on.
struct SolidChunk {
    Cell coord;
    std::array<uint16_t, 256> rows{};

    bool solid(int x, int y, int z) const { return (rows[static_cast<size_t>(y * 16 + z)] >> x) & 1u; }
    void set(int x, int y, int z, bool on) {
        auto& row = rows[static_cast<size_t>(y * 16 + z)];
        row = static_cast<uint16_t>(on ? row | (1u << x) : row & ~(1u << x));
    }
    bool empty() const;
};

struct PhysicsSettings {
    world::Vector3d origin;                    // voxel-world position of Bullet's zero
    float gravity = -9.81f;          // along y
    float fixed_step = 0.02f;        // seconds per internal step
    int max_substeps = 8;            // a long frame runs at most this many steps
    float rest_speed = 0.05f;        // below this (units or radians per second) a body is still
    float rest_seconds = 0.5f;       // ... and after this long still it is at rest
};

struct DynamicVoxelDesc {
    world::Vector3d center;                    // centre of the box
    engine::Vector3 velocity;
    float size = 1;                  // edge length
    float mass = 1;
    uint64_t user = 0;               // the caller's tag (e.g. which placeholder this is)
};

struct GrenadeDesc {
    world::Vector3d center;
    engine::Vector3 velocity;
    float radius = 0.15f;
    float mass = 0.4f;
    float restitution = 0.4f;        // bounciness
    uint64_t user = 0;
};

// 0 is no body.
using BodyId = uint32_t;

struct BodyState {
    world::Vector3d center;
    Quat rotation;
    engine::Vector3 linear_velocity;
    bool at_rest = false;
};

// A grenade's first touch of anything: the grid, a voxel or another grenade.
struct FirstContact {
    BodyId body = 0;
    uint64_t user = 0;
    world::Vector3d point;                     // where it touched
};

// A dynamic voxel that has come to rest; reported once per rest (it is reported again after
// it moved and settled again). cell: the voxel its centre lies in, where it would merge.
struct RestingVoxel {
    BodyId body = 0;
    uint64_t user = 0;
    world::Vector3d center;
    Cell cell;
};

// A chunk's collision shape: the solid voxels merged into few boxes. Built anywhere, handed to
// the world on its thread.
struct ChunkShape {
    struct Box {
        Cell min;       // in voxels, inside the chunk
        Cell size;      // in voxels
    };
    Cell coord;
    std::vector<Box> boxes;
    SolidChunk solids;
};
ChunkShape build_chunk_shape(const SolidChunk& chunk);

class PhysicsWorld {
public:
    explicit PhysicsWorld(PhysicsSettings settings = {});
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // Adds or replaces a chunk's static shape (a chunk with no solid voxel has none). Bodies
    // near the chunk are woken, so a box resting on a voxel that was dug out falls.
    void set_chunk(const SolidChunk& chunk);
    void set_chunk_shape(ChunkShape shape);
    void remove_chunk(Cell coord);
    std::size_t chunk_count() const;
    // Whether the point lies in a solid voxel of a chunk this world holds.
    bool solid_at(world::Vector3d point) const;

    // A body that cannot be made answers 0 and says why in last_error(): a position or a
    // velocity that is not finite, a size, radius or mass that is not above 0, a grenade whose
    // centre is inside a solid voxel.
    BodyId add_dynamic_voxel(const DynamicVoxelDesc& desc);
    BodyId add_grenade(const GrenadeDesc& desc);
    bool remove_body(BodyId body);
    std::optional<BodyState> body_state(BodyId body) const;
    std::size_t body_count() const;
    const std::string& last_error() const { return last_error_; }

    // Advances by dt seconds in fixed steps (dt that is not a number above 0 does nothing).
    void step(float dt);
    // Grenades that touched something for the first time since the last call; each grenade
    // once in its life.
    std::vector<FirstContact> take_first_contacts();
    // Dynamic voxels that came to rest since the last call.
    std::vector<RestingVoxel> take_resting_voxels();

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
    std::string last_error_;
};

}  // namespace physics
