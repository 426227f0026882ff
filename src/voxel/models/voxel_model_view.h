// Voxel models shown in a scene, built by the live voxel world from a model definition `md` when
// the component first starts (main thread):
// - VoxelModelView draws the model on its own object, following it wherever it moves (a foe's
//   body, a prop): the built object becomes its child, shifted by `offset` (model voxels) and
//   scaled by `scale`.
// - TestModel.DemoModel shows the model at the world origin: the same view with offset 0 and
//   scale 0.2, whose built object stands on its own at engine position (0, 0, 0); a scene sets
//   only its `md`.
// A missing, misplaced or malformed file is a warning naming the object and the file, and
// nothing is shown.
#pragma once

#include <string>

#include "platform/engine/component.h"
#include "platform/engine/math.h"
#include "platform/engine/ref.h"
#include "platform/engine/registry.h"

namespace TestModel {

// A voxel model definition, as a scene names it: a file under assets/voxels/ (e.g.
// "models/tower.json"), read by the voxel world.
struct VoxelModelDefinition {
    std::string file;
};
void read_setting(const engine::SettingValue& v, VoxelModelDefinition& out);

class VoxelModelView : public engine::Component {
public:
    VoxelModelDefinition md;
    engine::Vector3 offset{0, 0, 0};
    float scale = 0.25f;

    VoxelModelView() = default;
    static void bind(engine::TypeBinder<VoxelModelView>& b);

    // The object built from md (none before start, or when the model could not be built).
    engine::GameObject* model_object() const { return built_.get(); }

protected:
    // Where the built object goes.
    enum class Placement { FollowsThisObject, AtWorldOrigin };
    VoxelModelView(const char* label, Placement placement, float default_scale)
        : scale(default_scale), label_(label), placement_(placement) {}

    void start() override;

private:
    const char* label_ = "VoxelModelView";  // how warnings name the component
    Placement placement_ = Placement::FollowsThisObject;
    engine::Ref<engine::GameObject> built_;
};

class DemoModel : public VoxelModelView {
public:
    DemoModel() : VoxelModelView("DemoModel", Placement::AtWorldOrigin, 0.2f) {}
    static void bind(engine::TypeBinder<DemoModel>& b);
};

}  // namespace TestModel
