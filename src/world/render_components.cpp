/*
 * Registers no settings for three components, and works out a renderer's bounds from the mesh in
 * the filter on the same object.
 */
#include <algorithm>
#include <cmath>

#include "platform/engine/object.h"
#include "platform/world/components.h"
#include "platform/world/types.h"
#include "world/mesh.h"

namespace world {

void MeshFilter::bind(engine::TypeBinder<MeshFilter>&) {}

void MeshRenderer::bind(engine::TypeBinder<MeshRenderer>&) {}

void RigidBody::bind(engine::TypeBinder<RigidBody>&) {}

Bounds MeshRenderer::bounds() const {
    const engine::Transform& t = transform();
    const MeshFilter* filter = game_object().get_component<MeshFilter>();
    // Without a mesh the bounds are a box with extents of 0.5 around the transform's position.
    if (!filter || !filter->mesh) return {t.position(), {0.5f, 0.5f, 0.5f}};
    const Bounds& local = filter->mesh->bounds;
    const engine::Vector3 s = t.local_scale;
    // Absolute values keep the extents from going negative under a mirroring scale.
    return {t.transform_point(local.center),
            {std::abs(local.extents.x * s.x), std::abs(local.extents.y * s.y), std::abs(local.extents.z * s.z)}};
}

}  // namespace world
