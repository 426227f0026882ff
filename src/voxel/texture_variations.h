// A rule asset that gives the faces of one voxel definition weighted alternative textures,
// chosen by the voxel's position so the choice is stable from one redraw to the next.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/world/definition.h"
#include "platform/world/hooks.h"
#include "platform/world/rule_assets.h"
#include "platform/world/types.h"
#include "platform/world/voxel_world.h"

namespace Brickwise {

struct TextureVariationConfig {
    float probability = 0;   // relative weight; the weights need not add up to 1
    std::string texture;
    std::string normalMap;   // empty when absent
    int32_t textureIndex = 0;   // written by the world before Init
    float probStart = 0;     // share [probStart, probEnd) of [0, 1), written by ComputeMatchesMatrix
    float probEnd = 0;
};

class TextureVariations : public world::TextureVariationAsset {
public:
    enum class Side : int32_t { AnySide = 0, Top = 1, Bottom = 2, Forward = 3, Back = 4, Left = 5, Right = 6 };

    world::VoxelDefinition* voxelDefinition = nullptr;
    Side side = Side::AnySide;
    std::optional<std::vector<TextureVariationConfig>> config;
    // Percentile 0..99 -> index into config. Absent until a table is built.
    std::optional<std::vector<int32_t>> results;

    // Builds the table and hooks the selected faces. An asset whose weights never gave a table
    // (none positive) is not hooked: its faces keep the definition's own textures.
    void Init() override;
    void ComputeMatchesMatrix();
    void OnValidate();
    // The texture lookup, with the random value of the live world. Thread-safe while no
    // ComputeMatchesMatrix runs; allocates nothing.
    int ResolveTexture(int defaultTextureIndex, world::Vector3d position, int iteration) const;
    // The installed hook: the random value of the world being meshed.
    int ResolveTexture(const world::VoxelWorld& world, int defaultTextureIndex, world::Vector3d position, int iteration) const;
    // The installed batch hook: the same answers, iteration 0, for a run of faces at once.
    void ResolveTextures(const world::TextureBatch& batch) const;

    world::VoxelDefinition* attached_definition() const override { return voxelDefinition; }
    uint8_t face_mask() const override;
    int variation_count() const override;
    std::string variation_texture(int i) const override;
    std::string variation_normal_map(int i) const override;
    void set_variation_texture_index(int i, int texture_index) override;

private:
    // Variation of random bucket r (0..99).
    int resolve(int r, int defaultTextureIndex, int iteration) const;
};

}  // namespace Brickwise
