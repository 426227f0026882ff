// One kind of voxel: its name, appearance, light, resistance and hooks.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/world/hooks.h"
#include "platform/world/types.h"

namespace world {

class TextureVariationAsset;

// One kind of voxel. Definitions are owned by a VoxelLibrary (or by whoever built them) and are
// referred to by pointer; the world never owns them.
class VoxelDefinition {
public:
    std::string name;
    RenderType render_type = RenderType::Opaque;
    // Texture names per face (FaceDirection order), and their texture-array indices, written by
    // the world when it loads its textures.
    std::array<std::string, kFaceCount> textures;
    std::array<int, kFaceCount> texture_index{};
    uint8_t resistance_points = 10;
    uint8_t opacity = 15;         // light lost when passing through, 0..15; 15 blocks light
    uint8_t light_emission = 0;   // torch light it gives, 0..15
    bool tintable = true;         // a placement tint colours its faces
    std::string model_template;   // custom model, drawn by a placeholder rather than the mesh
    std::string sound;            // placement and destruction sound

    PlacementHook placement_hook;
    RenderHook render_hook;
    RenderBatchHook render_batch_hook;   // optional, beside render_hook
    std::array<TextureHook, kFaceCount> texture_hooks;
    std::array<TextureBatchHook, kFaceCount> texture_batch_hooks;   // optional, beside texture_hooks
    // Texture-variation assets attached to the definition (see VoxelLibrary::prepare); several
    // only when they hook different faces.
    std::vector<TextureVariationAsset*> texture_variations;

    // 0 until a world registers the definition with its library; then fixed while the library
    // lives. Read on mesher threads.
    TypeIndex type_index() const { return type_index_; }

    void set_all_textures(const std::string& texture);
    void set_textures(const std::string& top, const std::string& bottom, const std::string& sides);

private:
    friend class VoxelLibrary;
    friend struct WorldInternals;
    TypeIndex type_index_ = 0;
};

}  // namespace world
