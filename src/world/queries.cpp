// Ray and box queries against the solid voxels, for aiming, placement and collision.
#include <cmath>
#include <limits>

#include "platform/world/definition.h"
#include "platform/world/physics.h"
#include "platform/world/types.h"
#include "platform/world/voxel_world.h"

namespace world {
namespace {

// Rounds down where a plain cast would go towards zero: -0.5 lies in voxel -1, not 0.
int32_t floor_int(double v) { return static_cast<int32_t>(std::floor(v)); }
int32_t ceil_int(double v) { return static_cast<int32_t>(std::ceil(v)); }

double& axis(Vector3d& v, int a) { return a == 0 ? v.x : a == 1 ? v.y : v.z; }
double axis(const Vector3d& v, int a) { return a == 0 ? v.x : a == 1 ? v.y : v.z; }
int32_t& axis(Int3& v, int a) { return a == 0 ? v.x : a == 1 ? v.y : v.z; }

// Solid for collision: see VoxelWorld::is_solid and the query notes in the contract.
bool blocks(const VoxelWorld& w, int32_t x, int32_t y, int32_t z) {
    // Below the world counts as solid and above it as open; in between, a chunk that is not loaded
    // blocks, so a box cannot move into terrain that has yet to arrive.
    if (y < 0) return true;
    if (y >= w.settings().height_chunks * kChunkSize) return false;
    const Vector3d p{x + 0.5, y + 0.5, z + 0.5};
    if (!w.get_chunk_at(VoxelWorld::chunk_coord(p))) return true;
    return VoxelWorld::is_solid(w.definition_at(p));
}

// Whether a slab of voxels (one cell thick on axis a, at index k) blocks the box's cross-section.
bool slab_blocks(const VoxelWorld& w, int a, int32_t k, const Vector3d& min, const Vector3d& max) {
    const int b = (a + 1) % 3, c = (a + 2) % 3;
    // The upper bound is excluded, so touching is not overlapping: a box from 0.2 to 1.0 covers
    // cell 0 only and slides along a wall at 1.0.
    for (int32_t i = floor_int(axis(min, b)); i < ceil_int(axis(max, b)); ++i)
        for (int32_t j = floor_int(axis(min, c)); j < ceil_int(axis(max, c)); ++j) {
            Int3 cell;
            axis(cell, a) = k;
            axis(cell, b) = i;
            axis(cell, c) = j;
            if (blocks(w, cell.x, cell.y, cell.z)) return true;
        }
    return false;
}

}  // namespace

bool VoxelWorld::is_solid(const VoxelDefinition* d) {
    return d && (d->render_type == RenderType::Opaque || d->render_type == RenderType::Cutout ||
                 d->render_type == RenderType::Custom);
}

std::optional<VoxelHit> VoxelWorld::raycast(Vector3d origin, Vector3d direction, double max_distance) const {
    const double length = std::sqrt(direction.x * direction.x + direction.y * direction.y + direction.z * direction.z);
    // Written as negated comparisons so that NaN is turned away too, along with a zero direction
    // and a negative distance.
    if (!(length > 0) || !(max_distance >= 0)) return std::nullopt;
    const Vector3d d = direction * (1.0 / length);
    // Unbounded rays stop where no chunk could be loaded anyway.
    max_distance = std::min(max_distance, 1.0e5);
    Int3 cell = voxel_coord(origin);
    auto solid_at = [&](Int3 c) -> const VoxelDefinition* {
        const VoxelDefinition* def = definition_at({c.x + 0.5, c.y + 0.5, c.z + 0.5});
        return is_solid(def) ? def : nullptr;
    };
    // A ray that starts inside a solid voxel hits it at distance 0; no face was crossed, so the
    // vertical direction picks one and the cell before the hit is the voxel itself.
    if (const VoxelDefinition* def = solid_at(cell))
        return VoxelHit{cell, cell, d.y < 0 ? FaceDirection::Top : FaceDirection::Bottom, 0, origin, def};
    int step[3];
    double t_max[3], t_delta[3];
    for (int a = 0; a < 3; ++a) {
        const double da = axis(d, a), oa = axis(origin, a);
        const int32_t ca = axis(cell, a);
        step[a] = da > 0 ? 1 : da < 0 ? -1 : 0;
        // t_delta is the ray length between two voxel boundaries on this axis, t_max the length to
        // the next one. With x = 2.25 and d.x = 0.5 they are 2 and (3 - 2.25) * 2 = 1.5. An axis
        // without motion gets infinity, so another axis is always nearer.
        t_delta[a] = step[a] ? 1.0 / std::fabs(da) : std::numeric_limits<double>::infinity();
        t_max[a] = step[a] > 0 ? (ca + 1 - oa) * t_delta[a] : step[a] < 0 ? (oa - ca) * t_delta[a]
                                                                          : std::numeric_limits<double>::infinity();
    }
    const int32_t top = settings_.height_chunks * kChunkSize;
    for (;;) {
        // Cross the nearest boundary; on a tie x goes before y and y before z, so the walk changes
        // one axis at a time and enters through a face.
        const int a = t_max[0] <= t_max[1] && t_max[0] <= t_max[2] ? 0 : t_max[1] <= t_max[2] ? 1 : 2;
        const double t = t_max[a];
        if (t > max_distance) return std::nullopt;
        const Int3 before = cell;
        axis(cell, a) += step[a];
        t_max[a] += t_delta[a];
        // Leaving the world's height for good: nothing more to hit.
        if ((cell.y < 0 && step[1] <= 0) || (cell.y >= top && step[1] >= 0)) return std::nullopt;
        if (const VoxelDefinition* def = solid_at(cell)) {
            // By axis, then by whether the step is positive: a ray going towards +x enters through
            // the Left face.
            static constexpr FaceDirection kEntered[3][2] = {{FaceDirection::Right, FaceDirection::Left},
                                                              {FaceDirection::Top, FaceDirection::Bottom},
                                                              {FaceDirection::Forward, FaceDirection::Back}};
            return VoxelHit{cell, before, kEntered[a][step[a] > 0], t, origin + d * t, def};
        }
    }
}

// Tests the box one horizontal layer at a time; slab_blocks covers x and z.
bool VoxelWorld::box_blocked(Vector3d min, Vector3d max) const {
    for (int32_t y = floor_int(min.y); y < ceil_int(max.y); ++y)
        if (slab_blocks(*this, 1, y, min, max)) return true;
    return false;
}

BoxMove VoxelWorld::move_box(Vector3d min, Vector3d max, Vector3d motion) const {
    BoxMove out;
    // Vertical motion is settled first, and each later axis tests the box where the earlier ones
    // left it.
    for (int a : {1, 0, 2}) {
        double m = axis(motion, a);
        bool blocked = false;
        if (m > 0) {
            const double start = axis(max, a);
            // Only slabs ahead of the leading face are tested, not cells the box already overlaps.
            // With the face at 1.3 and m = 2, k runs over 2 and 3; if slab 3 is the first to
            // block, m becomes 1.7.
            for (int32_t k = ceil_int(start); k < start + m; ++k)
                if (slab_blocks(*this, a, k, min, max)) {
                    m = k - start;
                    blocked = true;
                    break;
                }
        } else if (m < 0) {
            const double start = axis(min, a);
            // Here u is the boundary to cross and u - 1 the slab behind it: from 2.4 with m = -1,
            // slab 1 blocking at u = 2 leaves m = -0.4.
            for (int32_t u = floor_int(start); u > start + m; --u)
                if (slab_blocks(*this, a, u - 1, min, max)) {
                    m = u - start;
                    blocked = true;
                    break;
                }
        }
        axis(min, a) += m;
        axis(max, a) += m;
        axis(out.moved, a) = m;
        (a == 0 ? out.blocked_x : a == 1 ? out.blocked_y : out.blocked_z) = blocked;
    }
    return out;
}

}  // namespace world
