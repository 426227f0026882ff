// The voxel placeholder's contract between the world and the game's placeholder component.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/ref.h"
#include "platform/world/components.h"
#include "platform/world/types.h"

namespace engine {
class GameObject;
}

namespace world {

class Chunk;
struct Mesh;

// A voxel's placeholder as the world sees it: a scene object standing at the place of one
// voxel (its centre) when the voxel needs more than the chunk mesh gives it, a damage
// indicator or a dynamic body. The world makes it from the template named in
// WorldSettings::placeholder_template, writes these fields and calls the operations below;
// the game's placeholder component implements them. Main thread only.
class VoxelPlaceholderBase : public engine::Component {
public:
    struct ModelParts {
        engine::Ref<MeshFilter> meshFilter;
        std::shared_ptr<const Mesh> originalMesh;
        Color32 lastMivTintColor;
    };

    int32_t resistancePointsLeft = 0;
    engine::Ref<MeshRenderer> damageIndicator;
    // The chunk of the voxel; set to nullptr by the world before the chunk is freed.
    Chunk* chunk = nullptr;
    int32_t voxelIndex = 0;
    std::string modelTemplate;
    engine::Ref<engine::GameObject> modelInstance;
    Bounds bounds;
    float currentRotationDegrees = 0;
    std::optional<std::vector<ModelParts>> parts;
    std::optional<std::vector<engine::Ref<MeshRenderer>>> modelMeshRenderers;
    engine::Ref<RigidBody> rb;

    virtual Bounds GetWorldSpaceBounds() = 0;
    virtual void ResetLastMivTintColors() = 0;
    virtual MeshFilter* modelMeshFilter() const = 0;
    virtual MeshRenderer* modelMeshRenderer() const = 0;
    virtual Material* damageIndicatorMaterial() = 0;
    virtual void StartHealthRecovery(Chunk* chunk, int voxelIndex, float damageDuration) = 0;
    virtual void Recover() = 0;
    virtual void SetAutoCancelDynamic(float delay) = 0;
    virtual void CancelDynamic() = 0;
    virtual void CancelDynamicNow() = 0;
    virtual void ToggleRenderers(bool enabled) = 0;
};

}  // namespace world
