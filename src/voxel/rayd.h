// A ray whose origin is a double-precision voxel-world position and whose direction is a
// single-precision unit vector.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/engine/math.h"
#include "platform/world/physics.h"
#include "platform/world/types.h"
#include "platform/world/voxel_world.h"

namespace Brickwise {

struct Rayd {
    world::Vector3d m_Origin;
    engine::Vector3 m_Direction;   // unit length, or exactly (0, 0, 0)

    Rayd() = default;
    Rayd(world::Vector3d origin, engine::Vector3 direction);
    // From an engine ray, through the live world's pivot (none without a world).
    Rayd(const engine::Ray& ray);  // NOLINT: converts implicitly, like the engine's own rays
    static Rayd FromEngineRay(const engine::Ray& ray, world::Vector3d pivot);

    world::Vector3d origin() const { return m_Origin; }
    void origin(world::Vector3d value) { m_Origin = value; }
    engine::Vector3 direction() const { return m_Direction; }
    void direction(engine::Vector3 value);   // normalises

    world::Vector3d GetPoint(float distance) const;
    std::string ToString() const;
    // Numeric format as "F1" (the default when empty), "F3", "N2", "E", "G", "R".
    std::string ToString(std::string_view format) const;
    // Slab test against the infinite line through the ray: a box behind the origin counts.
    bool Intersects(const world::Bounds& bounds) const;
};

// The first solid voxel of the world along the ray, within maxDistance.
std::optional<world::VoxelHit> Raycast(const world::VoxelWorld& world, const Rayd& ray, float maxDistance);

// A number in the invariant culture's form for a standard numeric format string; an
// unrecognised format prints as "G". is_single: the value is a 32-bit float.
std::string format_invariant(double value, std::string_view format, bool is_single);

}  // namespace Brickwise
