// TestModel.DemoModel: shows a voxel model at the world origin. When first started it asks
// the voxel world to build an object from `md` (offset 0, scale 0.2) and puts it at engine
// position (0, 0, 0). Main thread.
#pragma once

#include <string>

#include "platform/engine/component.h"
#include "platform/engine/ref.h"
#include "platform/engine/registry.h"

namespace TestModel {

// A voxel model definition, as a scene names it: a file under assets/voxels/ (e.g.
// "models/tower.json"), read by the voxel world.
struct VoxelModelDefinition {
    std::string file;
};
void read_setting(const engine::SettingValue& v, VoxelModelDefinition& out);

// Builds the object of `md` through the live voxel world, scaled by `scale` and shifted by
// `offset` (model voxels). A missing, misplaced or malformed file is a warning naming `who`'s
// object and the file, and answers nullptr.
engine::GameObject* build_model(const VoxelModelDefinition& md, engine::Vector3 offset, engine::Vector3 scale,
                                const engine::Component& who, const char* what);

class DemoModel : public engine::Component {
public:
    VoxelModelDefinition md;

    static void bind(engine::TypeBinder<DemoModel>& b);

    // The object built from md (none before start, or when the model could not be built).
    engine::GameObject* model_object() const { return built_.get(); }

protected:
    void start() override;

private:
    engine::Ref<engine::GameObject> built_;
};

}  // namespace TestModel
