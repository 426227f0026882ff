#include "voxel/models/voxel_model_view.h"

#include "platform/engine/application.h"
#include "platform/engine/log.h"
#include "platform/engine/object.h"
#include "platform/world/voxel_world.h"

namespace TestModel {

namespace {

// Builds the object of `md` through the live voxel world; a warning naming `who`'s object and
// the file, and nullptr, when it cannot.
engine::GameObject* build_model(const VoxelModelDefinition& md, engine::Vector3 offset, engine::Vector3 scale,
                                const engine::Component& who, const char* what) {
    world::VoxelWorld* env = world::VoxelWorld::instance();
    if (!env) return nullptr;
    const std::string prefix = std::string(what) + ": ";
    if (md.file.empty()) {
        engine::log_warning(prefix + "no voxel model definition (md) is set", &who);
        return nullptr;
    }
    // Scene data names a file under the voxel assets, never one elsewhere.
    if (md.file.front() == '/' || md.file.find("..") != std::string::npos) {
        engine::log_warning(prefix + "voxel model definition '" + md.file + "' is not a file under assets/voxels",
                            &who);
        return nullptr;
    }
    std::string error;
    const auto model = env->load_voxel_model(engine::asset_path("voxels/" + md.file).string(), error);
    if (!model) {
        engine::log_warning(prefix + "voxel model not shown: " + error, &who);
        return nullptr;
    }
    return env->build_model_object(*model, offset, scale);
}

}  // namespace

void read_setting(const engine::SettingValue& v, VoxelModelDefinition& out) {
    std::string file;
    engine::read_setting(v, file);
    out.file = std::move(file);
}

void VoxelModelView::bind(engine::TypeBinder<VoxelModelView>& b) {
    b.setting("md", &VoxelModelView::md)
        .setting("offset", &VoxelModelView::offset)
        .setting("scale", &VoxelModelView::scale);
}

void DemoModel::bind(engine::TypeBinder<DemoModel>& b) { b.setting("md", &DemoModel::md); }

void VoxelModelView::start() {
    engine::GameObject* object = build_model(md, offset, {scale, scale, scale}, *this, label_);
    if (!object) return;
    if (placement_ == Placement::FollowsThisObject) {
        // A child of this object, at its origin: it moves, turns and goes with it.
        object->set_parent(&game_object());
        object->transform().local_position = {0, 0, 0};
    } else {
        object->transform().set_position({0, 0, 0});
    }
    built_ = object;
}

}  // namespace TestModel
