// Voxel model file bytes: read against the shipped definitions, then meshed when accepted.
#include <memory>

#include "scratch.h"
#include "voxel/rule_assets.h"
#include "world/voxel_models.h"

// Loads the input as a voxel model and, if that gives one, builds its mesh. The library and world
// are made on the first call and reused for later inputs.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Declared before the world that is built on it, so it is destroyed after that world when the
    // process ends.
    static world::VoxelLibrary library;
    static std::unique_ptr<world::VoxelWorld> world = [] {
        Brickwise::register_rule_asset_types(library);
        library.load_folder(std::string(BRICKYARD_ASSETS_DIR) + "/voxels");
        world::WorldSettings s;
        s.terrain = world::TerrainKind::Empty;
        s.worker_threads = 1;
        s.height_chunks = 1;
        return std::make_unique<world::VoxelWorld>(library, s);
    }();
    const std::filesystem::path file = fuzz::scratch() / "model.json";
    fuzz::write(file, data, size);
    std::string error;
    if (const auto model = world->load_voxel_model(file.string(), error)) world::mesh_voxel_model(*world, *model, {});
    return 0;
}
