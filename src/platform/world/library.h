// The voxel library: definitions, texture recipes, rule assets and navigation settings,
// loaded once per run. Several worlds may share one library (each with its own seed, chunks
// and pool); type indices and the texture array belong to the library, so every world on it
// agrees on them. The library owns the definitions and rule assets added to it and outlives its
// worlds; it is loaded and changed on the main thread, and read on mesher threads once prepared.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/world/definition.h"
#include "platform/world/rule_assets.h"
#include "platform/world/types.h"

namespace world {

// One layer of the world's texture array: 16 x 16 RGBA texels, rows top to bottom, and a normal
// map of the same size (xyz in rgb, 128 = 0).
struct TextureLayer {
    static constexpr int kSize = 16;
    std::string name;
    std::string normal_map;
    std::array<uint8_t, kSize * kSize * 4> pixels{};
    std::array<uint8_t, kSize * kSize * 4> normals{};
};

// How the world's navigation meshes are built and its agents walk: read from the library
// folder's navigation.json ({"agentHeight", "agentRadius", "agentClimb", "cellSize",
// "agentSpeed"}, every key optional), else these defaults. Heights in voxels, speed in voxels
// per second; cellSize is the horizontal resolution, 1, 0.5 or 0.25 of a voxel.
struct NavigationSettings {
    float agent_height = 1.8f;
    float agent_radius = 0.35f;
    float agent_climb = 1.0f;
    float cell_size = 0.5f;
    float agent_speed = 3.5f;
};

// Definitions, texture recipes and rule assets, loaded once per run and shared by the worlds.
//   <folder>/definitions.json  {"definitions": [{"name", "render", "textures", ...}]}
//   <folder>/textures.json     {"textures": [{"name", "pattern", "color", ...}]}
//   <folder>/rules/*.json      {"type": "<asset type>", ...}, built by the factory of that type
// A file that cannot be read or has a bad value is reported in errors() and skipped whole; the
// other files still load. A second texture-variation asset on a definition is kept when it
// hooks other faces (the two combine by face) and refused, naming both files, when a face is
// hooked by both.
//
// The library is frozen by the first world built on it (prepare()): its definitions get their
// type indices in library order, texture-variation assets are attached, their textures added
// and their Init() called. From then on worlds only read it, except that a world may register
// further definitions (placement answers, rule replacements), which take the next indices.
class VoxelLibrary {
public:
    VoxelLibrary();
    ~VoxelLibrary();
    VoxelLibrary(const VoxelLibrary&) = delete;
    VoxelLibrary& operator=(const VoxelLibrary&) = delete;

    // Factories must be added before load_folder.
    void add_asset_type(std::string type, AssetFactory factory);
    // False when any file had an error (see errors()).
    bool load_folder(const std::string& folder);

    VoxelDefinition* add_definition(std::unique_ptr<VoxelDefinition> definition);
    VoxelDefinition* find_definition(std::string_view name) const;
    const std::vector<std::unique_ptr<VoxelDefinition>>& definitions() const { return definitions_; }
    void add_asset(std::unique_ptr<ConnectedVoxelAsset> asset);
    void add_asset(std::unique_ptr<TextureVariationAsset> asset);
    const std::vector<std::unique_ptr<ConnectedVoxelAsset>>& connected_voxel_assets() const { return connected_; }
    const std::vector<std::unique_ptr<TextureVariationAsset>>& texture_variation_assets() const { return variations_; }

    // The 16 x 16 picture of a texture name from its recipe; a missing recipe gives a magenta
    // and black checker board (and false).
    bool make_texture(std::string_view name, std::array<uint8_t, 1024>& pixels) const;

    const std::vector<std::string>& errors() const { return errors_; }
    // From <folder>/navigation.json; a malformed file is an error and leaves the defaults.
    const NavigationSettings& navigation_settings() const { return navigation_; }
    void add_error(std::string message) { errors_.push_back(std::move(message)); }

    // Freezes the library (see above). Called by every world's load; only the first call acts.
    void prepare();
    bool prepared() const { return prepared_; }
    // A definition gets a type index once; registering again, or nullptr, changes nothing.
    // Indices go up from 1 in registration order. Main thread.
    TypeIndex register_definition(VoxelDefinition* definition);
    VoxelDefinition* definition(TypeIndex type_index) const;
    size_t definition_count() const;
    // The texture array shared by the worlds: index of a layer made from a texture name (and
    // an optional normal map name); the same pair always answers the same layer. Main thread.
    int add_texture(std::string_view texture, std::string_view normal_map = {});
    const std::vector<TextureLayer>& texture_layers() const;

    struct TextureRecipe;
    struct Registry;

private:
    bool load_definitions(const std::string& path);
    bool load_textures(const std::string& path);
    bool load_rule_file(const std::string& path);
    // Refuses a texture-variation asset that hooks a face another asset already hooks on the
    // same definition.
    bool accept_variation(const TextureVariationAsset& asset, const std::string& file);
    void load_textures_of(VoxelDefinition& definition);
    friend struct WorldInternals;

    std::vector<std::unique_ptr<VoxelDefinition>> definitions_;
    std::vector<std::unique_ptr<ConnectedVoxelAsset>> connected_;
    std::vector<std::unique_ptr<TextureVariationAsset>> variations_;
    std::vector<std::pair<std::string, AssetFactory>> factories_;
    std::vector<std::unique_ptr<TextureRecipe>> recipes_;
    std::vector<std::string> errors_;
    std::vector<std::string> variation_files_;   // beside variations_
    std::unique_ptr<Registry> registry_;
    NavigationSettings navigation_;
    bool prepared_ = false;
};

}  // namespace world
