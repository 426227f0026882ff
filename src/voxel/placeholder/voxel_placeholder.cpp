/*
 * Runs the damage, dynamic-body and renderer state of an object standing in for one voxel. Damage
 * goes through StartHealthRecovery, which stores the chunk, index and deadline that a delayed
 * Recover later reads to restore the resistance points and hide the indicator. A dynamic body goes
 * back to the grid through the world's consolidate_dynamic_voxel, either at once or from the
 * Consolidate routine, which waits until the chunk is far away or out of view. The world instance
 * is looked up at each use and may be null, in which case nothing is consolidated.
 */
#include "voxel/placeholder/voxel_placeholder.h"

#include <string>

#include "platform/engine/log.h"
#include "platform/engine/object.h"
#include "platform/engine/random.h"
#include "platform/engine/time.h"
#include "platform/world/chunk.h"
#include "platform/world/components.h"
#include "platform/world/definition.h"
#include "platform/world/types.h"
#include "platform/world/voxel_world.h"

namespace Brickwise {

void VoxelPlaceholder::bind(engine::TypeBinder<VoxelPlaceholder>& b) {
    b.handler("Recover", &VoxelPlaceholder::Recover)
        .handler("CancelDynamic", &VoxelPlaceholder::CancelDynamic)
        .handler("CancelDynamicNow", &VoxelPlaceholder::CancelDynamicNow);
}

world::Bounds VoxelPlaceholder::GetWorldSpaceBounds() {
    // The first model renderer knows the real bounds; without one, the stored bounds are shifted
    // to the object's position.
    if (modelMeshRenderers && !modelMeshRenderers->empty())
        if (world::MeshRenderer* first = (*modelMeshRenderers)[0].get()) return first->bounds();
    return {transform().position() + bounds.center, bounds.extents};
}

void VoxelPlaceholder::ResetLastMivTintColors() {
    if (!parts) return;
    for (ModelParts& part : *parts) part.lastMivTintColor = world::Color32{255, 255, 255, 255};
}

world::MeshFilter* VoxelPlaceholder::modelMeshFilter() const {
    if (!parts || parts->empty()) return nullptr;
    return (*parts)[0].meshFilter.get();
}

world::MeshRenderer* VoxelPlaceholder::modelMeshRenderer() const {
    if (!modelMeshRenderers || modelMeshRenderers->empty()) return nullptr;
    return (*modelMeshRenderers)[0].get();
}

world::Material* VoxelPlaceholder::damageIndicatorMaterial() {
    // On first use the indicator's shared material is copied and the copy put in its place, so
    // changes made through the returned pointer do not reach other renderers that share the
    // original. With no indicator the result is null, and the next call tries again.
    if (!_damageIndicatorMaterial) {
        if (world::MeshRenderer* indicator = damageIndicator.get()) {
            _damageIndicatorMaterial = indicator->sharedMaterial ? std::make_shared<world::Material>(*indicator->sharedMaterial)
                                                                 : std::make_shared<world::Material>();
            indicator->sharedMaterial = _damageIndicatorMaterial;
        }
    }
    return _damageIndicatorMaterial.get();
}

void VoxelPlaceholder::StartHealthRecovery(world::Chunk* chunk_, int voxelIndex_, float damageDuration) {
    chunk = chunk_;
    voxelIndex = voxelIndex_;
    // Each new hit moves the deadline and replaces the pending call. With a damageDuration of 3 at
    // game time 10, recoveryTime is 13 and Recover is asked for 3.1 seconds ahead; the extra 0.1
    // keeps it from arriving just before the deadline and returning without doing anything.
    recoveryTime = static_cast<float>(engine::game_time() + damageDuration);
    cancel_invoke("Recover");
    invoke("Recover", damageDuration + 0.1f);
}

void VoxelPlaceholder::Recover() {
    if (engine::game_time() < recoveryTime) return;
    if (chunk) {
        if (voxelIndex < 0 || voxelIndex >= world::kChunkVolume) {
            if (!warned_index_) {
                warned_index_ = true;
                engine::log_warning("VoxelPlaceholder: Recover ignored: voxel index " + std::to_string(voxelIndex) +
                                        " is outside its chunk (0 to 4095)",
                                    this);
            }
            return;
        }
        const world::TypeIndex type = chunk->voxel(voxelIndex).type_index;
        // Type 0, or a type with no definition, leaves resistancePointsLeft as it was; otherwise
        // the points return to the definition's full value in one step. The indicator is hidden in
        // either case.
        if (type != 0) {
            world::VoxelWorld* env = world::VoxelWorld::instance();
            if (const world::VoxelDefinition* definition = env ? env->definition(type) : nullptr)
                resistancePointsLeft = definition->resistance_points;
        }
    }
    if (world::MeshRenderer* indicator = damageIndicator.get()) indicator->set_enabled(false);
}

// The random part spreads out the calls of placeholders that were given the same delay.
void VoxelPlaceholder::SetAutoCancelDynamic(float delay) { invoke("CancelDynamic", delay + engine::random_value()); }

void VoxelPlaceholder::CancelDynamic() {
    if (is_active_and_enabled()) start_routine(Consolidate());
}

void VoxelPlaceholder::CancelDynamicNow() {
    if (world::VoxelWorld* env = world::VoxelWorld::instance()) env->consolidate_dynamic_voxel(this);
}

engine::Routine VoxelPlaceholder::Consolidate() {
    world::VoxelWorld* env = world::VoxelWorld::instance();
    if (!env) co_return;
    world::Chunk* start = env->get_chunk(env->to_world_position(transform().position()), false);
    if (!start) co_return;
    // The chunk found here is kept by its coordinates: if it unloads meanwhile, the routine
    // ends instead of reading a freed chunk.
    const world::Int3 coord = start->coord;
    for (;;) {
        // Looked up again on every pass, because the world, the chunk or the camera may have gone
        // during the one-second wait.
        env = world::VoxelWorld::instance();
        if (!env) co_return;
        const world::Chunk* chunk_now = env->get_chunk_at(coord);
        const auto& camera = env->camera();
        if (!chunk_now || !camera) co_return;
        const world::Vector3d pivot = env->world_pivot();
        const engine::Vector3 point{static_cast<float>(chunk_now->position.x + pivot.x), static_cast<float>(chunk_now->position.y),
                                    static_cast<float>(chunk_now->position.z + pivot.z)};
        const engine::Vector3 d = point - camera->position;
        const float d2 = d.x * d.x + d.y * d.y + d.z * d.z;
        // Compares squared distances, so 10000 means 100 units: a chunk point 60 and 80 units away
        // on two axes gives 3600 + 6400 and is far enough. The distance is taken from the chunk's
        // point, not from the body itself.
        if (d2 >= 10000.0f || !env->chunk_in_frustum(*chunk_now)) {
            env->consolidate_dynamic_voxel(this);
            co_return;
        }
        co_await engine::WaitForSeconds{1.0f};
    }
}

void VoxelPlaceholder::ToggleRenderers(bool enabled) {
    if (!modelMeshRenderers) return;
    const size_t n = modelMeshRenderers->size();
    // Sized again when renderers were added since the last call; the fresh entries start as false.
    if (!prevEnableState || prevEnableState->size() < n) prevEnableState = std::vector<bool>(n, false);
    for (size_t i = 0; i < n; ++i) {
        world::MeshRenderer* renderer = (*modelMeshRenderers)[i].get();
        if (!renderer) continue;
        if (!enabled) {
            (*prevEnableState)[i] = renderer->enabled();
            renderer->set_enabled(false);
        } else {
            // Puts back what the last disabling call recorded, so a renderer that was already off
            // then stays off.
            renderer->set_enabled((*prevEnableState)[i]);
        }
    }
}

void VoxelPlaceholder::on_destroy() {
    cancel_invoke("Recover");
    stop_all_routines();
}

}  // namespace Brickwise
