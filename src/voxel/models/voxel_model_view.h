// VoxelModelView: draws a voxel model on its own object, following it wherever it moves (a foe's
// body, a prop). When first started it asks the voxel world to build the model of `md`, shifted
// by `offset` (model voxels) and scaled by `scale`, and makes that object its child. Main thread.
#pragma once

#include "platform/engine/component.h"
#include "platform/engine/math.h"
#include "platform/engine/ref.h"
#include "platform/engine/registry.h"
#include "voxel/models/demo_model.h"

namespace TestModel {

class VoxelModelView : public engine::Component {
public:
    VoxelModelDefinition md;
    engine::Vector3 offset{0, 0, 0};
    float scale = 0.25f;

    static void bind(engine::TypeBinder<VoxelModelView>& b);

    engine::GameObject* model_object() const { return built_.get(); }

protected:
    void start() override;

private:
    engine::Ref<engine::GameObject> built_;
};

}  // namespace TestModel
