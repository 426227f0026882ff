// Brickwise.VoxelPlaceholder: the component the voxel world puts on the object standing at a
// voxel that needs more than the chunk mesh: a damage indicator (hidden again once the voxel
// recovers), a dynamic body (returned to the grid by Consolidate once its chunk is far or out
// of view), or a model. The world makes it from its placeholder template, writes the public
// fields of VoxelPlaceholderBase and calls the operations. Main thread only.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/registry.h"
#include "platform/engine/routine.h"
#include "platform/world/chunk.h"
#include "platform/world/components.h"
#include "platform/world/placeholder.h"
#include "platform/world/types.h"

namespace Brickwise {

class VoxelPlaceholder : public world::VoxelPlaceholderBase {
public:
    using ModelParts = world::VoxelPlaceholderBase::ModelParts;

    // Game time from which Recover may restore the voxel.
    float recoveryTime = 0;

    world::Bounds GetWorldSpaceBounds() override;
    void ResetLastMivTintColors() override;
    world::MeshFilter* modelMeshFilter() const override;
    world::MeshRenderer* modelMeshRenderer() const override;
    world::Material* damageIndicatorMaterial() override;
    void StartHealthRecovery(world::Chunk* chunk, int voxelIndex, float damageDuration) override;
    void Recover() override;
    void SetAutoCancelDynamic(float delay) override;
    void CancelDynamic() override;
    void CancelDynamicNow() override;
    void ToggleRenderers(bool enabled) override;
    engine::Routine Consolidate();

    static void bind(engine::TypeBinder<VoxelPlaceholder>& b);

    // For inspection and tests: the remembered renderer states.
    const std::optional<std::vector<bool>>& remembered_enable_state() const { return prevEnableState; }

protected:
    void on_destroy() override;

private:
    std::shared_ptr<world::Material> _damageIndicatorMaterial;
    std::optional<std::vector<bool>> prevEnableState;
    bool warned_index_ = false;   // Recover met a voxelIndex outside the chunk (warned once)
};

}  // namespace Brickwise
