#include "voxel/models/voxel_model_view.h"

#include "platform/engine/object.h"

namespace TestModel {

void VoxelModelView::bind(engine::TypeBinder<VoxelModelView>& b) {
    b.setting("md", &VoxelModelView::md).setting("offset", &VoxelModelView::offset).setting("scale", &VoxelModelView::scale);
}

void VoxelModelView::start() {
    engine::GameObject* object = build_model(md, offset, {scale, scale, scale}, *this, "VoxelModelView");
    if (!object) return;
    // A child of this object, at its origin: it moves, turns and goes with it.
    object->set_parent(&game_object());
    object->transform().local_position = {0, 0, 0};
    built_ = object;
}

}  // namespace TestModel
