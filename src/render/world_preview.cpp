#include "render/world_preview.h"

#include "engine/runtime.h"
#include "platform/engine/log.h"
#include "platform/voxel_world.h"
#include "render/free_fly_camera.h"

namespace render {

WorldPreview::WorldPreview() = default;
WorldPreview::~WorldPreview() = default;

void WorldPreview::awake() {
    library_ = std::make_unique<world::VoxelLibrary>();
    auto folder = engine::Runtime::current().options().assets_dir / "voxels";
    // The rule assets belong to the game's voxel extensions, which the preview does not load:
    // their files are skipped, the definitions and textures are what the terrain needs.
    library_->load_folder(folder.string());
    for (const std::string& error : library_->errors()) engine::log_warning("world preview: " + error, &game_object());
    world::WorldSettings settings;
    settings.seed = seed;
    settings.terrain = world::TerrainKind::Hills;
    settings.view_distance = view_distance;
    world_ = std::make_unique<world::VoxelWorld>(*library_, settings);
}

void WorldPreview::update() {
    if (!world_) return;
    engine::Vector3 anchor = transform().position();
    if (const auto& camera = world_->camera()) anchor = camera->position;
    world_->update(world_->to_world_position(anchor));
}

void WorldPreview::on_destroy() {
    world_.reset();
    library_.reset();
}

void attach_world_preview(int view_distance) {
    engine::GameObject* camera = engine::find_object("Main Camera");
    if (!camera) camera = engine::create_object("Main Camera");
    if (!camera->get_component<WorldPreview>()) {
        // Settings go in before the object is live: add_component runs awake() at once.
        bool was_active = camera->active_self();
        camera->set_active(false);
        camera->add_component<WorldPreview>()->view_distance = view_distance;
        camera->add_component<FreeFlyCamera>();
        camera->set_active(was_active);
    }
}

}  // namespace render
