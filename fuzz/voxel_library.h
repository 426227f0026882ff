// One voxel library file under fuzz: the folder holds the shipped files except the one whose
// bytes are fuzzed, and the game's rule asset types are registered.
#pragma once

#include "platform/world/library.h"
#include "scratch.h"
#include "voxel/rule_assets.h"

namespace fuzz {

// `pictures`: also draw every texture the definitions and variations name (slow: only the
// textures target needs it).
inline void load_voxel_file(const std::string& relative, const uint8_t* data, size_t size, bool pictures = false) {
    const std::filesystem::path folder = scratch() / "voxels";
    static const bool copied = [&] {
        std::filesystem::copy(std::filesystem::path(BRICKYARD_ASSETS_DIR) / "voxels", folder,
                              std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
        return true;
    }();
    (void)copied;
    write(folder / relative, data, size);
    world::VoxelLibrary library;
    Brickwise::register_rule_asset_types(library);
    library.load_folder(folder.string());
    if (!pictures) return;
    std::array<uint8_t, 1024> pixels;
    for (const auto& d : library.definitions())
        for (const auto& t : d->textures) library.make_texture(t, pixels);
    for (const auto& a : library.texture_variation_assets()) {
        for (int i = 0; i < a->variation_count(); ++i) library.make_texture(a->variation_texture(i), pixels);
    }
}

}  // namespace fuzz
