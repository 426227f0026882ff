/*
 * Turns a file name from scene data into an object built by the live voxel world. The setting
 * reader stores the name, build_model checks it, loads the model and has the world build it, and
 * DemoModel does this once at start and keeps a reference to the result.
 */
#include "voxel/models/demo_model.h"

#include "platform/engine/application.h"
#include "platform/engine/log.h"
#include "platform/engine/object.h"
#include "platform/world/voxel_world.h"

namespace TestModel {

void read_setting(const engine::SettingValue& v, VoxelModelDefinition& out) {
    std::string file;
    engine::read_setting(v, file);
    out.file = std::move(file);
}

void DemoModel::bind(engine::TypeBinder<DemoModel>& b) { b.setting("md", &DemoModel::md); }

engine::GameObject* build_model(const VoxelModelDefinition& md, engine::Vector3 offset, engine::Vector3 scale,
                                const engine::Component& who, const char* what) {
    world::VoxelWorld* env = world::VoxelWorld::instance();
    // Without a world the answer is nullptr with no warning, unlike the failures below.
    if (!env) return nullptr;
    const std::string prefix = std::string(what) + ": ";
    // Must come before the check that calls front(), which is undefined on an empty string.
    if (md.file.empty()) {
        engine::log_warning(prefix + "no voxel model definition (md) is set", &who);
        return nullptr;
    }
    // Scene data names a file under the voxel assets, never one elsewhere.
    if (md.file.front() == '/' || md.file.find("..") != std::string::npos) {
        // Two dots in a row are refused anywhere in the name, so "tower..old.json" fails too.
        engine::log_warning(prefix + "voxel model definition '" + md.file + "' is not a file under assets/voxels", &who);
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

void DemoModel::start() {
    engine::GameObject* object = build_model(md, {0, 0, 0}, {0.2f, 0.2f, 0.2f}, *this, "DemoModel");
    if (!object) return;
    // Sets the position after the build, replacing whatever position the object was built with.
    object->transform().set_position({0, 0, 0});
    built_ = object;
}

}  // namespace TestModel
