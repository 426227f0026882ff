// Procedural 16 x 16 RGBA pictures for the texture array, made from small recipes.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/world/library.h"
#include "platform/world/types.h"

namespace world {

struct VoxelLibrary::TextureRecipe {
    std::string name;
    // noise, speckle, grass_side, stone, bricks, planks, bark, rings, leaves, water, checker
    std::string pattern = "noise";
    Color32 color{128, 128, 128, 255};
    Color32 color2{64, 64, 64, 255};
    float noise = 0.12f;   // brightness variation, 0..1
};

using Picture = std::array<uint8_t, TextureLayer::kSize * TextureLayer::kSize * 4>;

// Deterministic for a recipe: the same recipe always gives the same picture.
void make_picture(const VoxelLibrary::TextureRecipe& recipe, Picture& pixels);
void make_missing_picture(Picture& pixels);
// A tangent-space normal map from a picture's brightness taken as height.
void make_normal_map(const Picture& source, Picture& normals);
void make_flat_normal_map(Picture& normals);
bool is_known_pattern(const std::string& pattern);

}  // namespace world
