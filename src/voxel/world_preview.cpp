#include "voxel/world_preview.h"

#include "voxel/graphics_settings.h"
#include "platform/engine/application.h"
#include "platform/engine/dispatch.h"
#include "platform/engine/log.h"
#include "platform/engine/shader_globals.h"
#include "platform/engine/time.h"
#include "platform/world/library.h"
#include "platform/world/settings.h"
#include "platform/world/voxel_world.h"
#include "voxel/rule_assets.h"

void WorldPreview::bind(engine::TypeBinder<WorldPreview>& b) {
    b.setting("viewDistance", &WorldPreview::viewDistance, 0, kMaxViewDistance)
        .setting("seed", &WorldPreview::seed)
        .setting("darkness", &WorldPreview::darkness)
        .setting("keepEdits", &WorldPreview::keepEdits)
        .setting("navigation", &WorldPreview::navigation);
}

WorldPreview::WorldPreview() = default;
WorldPreview::~WorldPreview() = default;

void WorldPreview::awake() {
    library_ = std::make_unique<world::VoxelLibrary>();
    Brickwise::register_rule_asset_types(*library_);
    library_->load_folder(engine::asset_path("voxels").string());
    for (const std::string& error : library_->errors()) engine::log_warning("world preview: " + error, &game_object());
    world::WorldSettings settings;
    settings.seed = static_cast<unsigned>(seed);
    settings.terrain = world::TerrainKind::Hills;
    settings.view_distance = viewDistance;
    settings.navigation = navigation;
    // Edits of the preview world are the player's: they live in the data directory, per seed.
    if (keepEdits) settings.chunk_store = engine::data_path("world-" + std::to_string(seed) + ".db").string();
    // Headless frames wait for the world's jobs, so a script or a simulated session sees the
    // world at the same frame in every run, whatever the machine's load.
    settings.job_mark = [queue = engine::main_thread_queue()] { return queue->begin_work(); };
    world_ = std::make_unique<world::VoxelWorld>(*library_, settings);
    if (std::string notice = world_->take_store_notice(); !notice.empty()) engine::log_warning(notice, &game_object());
}

// Bodies in the world (grenades, dynamic voxels) move in the engine's physics steps.
void WorldPreview::fixed_update() {
    if (world_) world_->step_physics(engine::fixed_delta_time());
}

void WorldPreview::update() {
    if (!world_) return;
    engine::set_global_float("_BWDarkness", darkness);
    // The settings panel's view distance, once the player chose one, holds in every world.
    if (const int chunks = graphics::view_distance(viewDistance); chunks != world_->settings().view_distance)
        world_->set_view_distance(chunks);
    engine::Vector3 anchor = transform().position();
    if (const auto& camera = world_->camera()) anchor = camera->position;
    world_->update(world_->to_world_position(anchor));
    world_->step_navigation(engine::delta_time());
}

void WorldPreview::on_destroy() {
    world_.reset();
    library_.reset();
}
