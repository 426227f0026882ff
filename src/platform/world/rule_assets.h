// Rule assets: data files under a library's rules/ folder, each built by the factory of its
// type into objects the game implements (connected voxels, texture variations), which the
// world finds and drives at each load. AssetNode is the files' data as the game reads it.
// Factories run on the main thread while a library loads its folder; the library owns the
// assets they add.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace world {

class VoxelDefinition;
class VoxelLibrary;
class VoxelWorld;

// A data value read from an asset file, for code that may not parse files itself.
class AssetNode {
public:
    using Array = std::vector<AssetNode>;
    using Object = std::vector<std::pair<std::string, AssetNode>>;
    AssetNode() = default;
    explicit AssetNode(bool v) : value_(v) {}
    explicit AssetNode(double v) : value_(v) {}
    explicit AssetNode(std::string v) : value_(std::move(v)) {}
    explicit AssetNode(Array v) : value_(std::move(v)) {}
    explicit AssetNode(Object v) : value_(std::move(v)) {}

    bool is_null() const { return value_.index() == 0; }
    bool is_bool() const { return value_.index() == 1; }
    bool is_number() const { return value_.index() == 2; }
    bool is_string() const { return value_.index() == 3; }
    bool is_array() const { return value_.index() == 4; }
    bool is_object() const { return value_.index() == 5; }
    bool as_bool() const { return is_bool() && std::get<1>(value_); }
    double as_number() const { return is_number() ? std::get<2>(value_) : 0.0; }
    const std::string& as_string() const;
    const Array& items() const;
    const Object& members() const;
    // Member of an object by key; nullptr when absent or not an object.
    const AssetNode* find(std::string_view key) const;

private:
    std::variant<std::monostate, bool, double, std::string, Array, Object> value_;
};

// Rule assets: the game implements them, the world finds and drives them at each load.
class ConnectedVoxelAsset {
public:
    virtual ~ConnectedVoxelAsset() = default;
    // Called each time a world loads, with that world.
    virtual void Init(VoxelWorld* env) = 0;
};

class TextureVariationAsset {
public:
    virtual ~TextureVariationAsset() = default;
    virtual VoxelDefinition* attached_definition() const = 0;
    // The faces it hooks, bit (1 << FaceDirection) each.
    virtual uint8_t face_mask() const = 0;
    virtual int variation_count() const = 0;
    virtual std::string variation_texture(int i) const = 0;
    virtual std::string variation_normal_map(int i) const = 0;
    virtual void set_variation_texture_index(int i, int texture_index) = 0;
    // Called after every variation's texture index is written.
    virtual void Init() = 0;
};

// What an asset factory gets besides the file's data.
class AssetContext {
public:
    AssetContext(VoxelLibrary& library, std::string file) : library_(library), file_(std::move(file)) {}
    // The library's definition of that name; nullptr (and an error) when there is none.
    VoxelDefinition* definition(std::string_view name);
    void error(std::string_view message);
    void add(std::unique_ptr<ConnectedVoxelAsset> asset);
    void add(std::unique_ptr<TextureVariationAsset> asset);
    const std::string& file() const { return file_; }
    bool failed() const { return failed_; }

private:
    VoxelLibrary& library_;
    std::string file_;
    bool failed_ = false;
    std::vector<std::unique_ptr<ConnectedVoxelAsset>> connected_;
    std::vector<std::unique_ptr<TextureVariationAsset>> variations_;
    friend class VoxelLibrary;
};

// Builds the assets of one rule file of its type (the file's "type" member).
using AssetFactory = std::function<void(const AssetNode& data, AssetContext& context)>;

}  // namespace world
