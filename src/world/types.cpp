// Small value types of the voxel world contract.
#include <algorithm>
#include <cmath>

#include "platform/world/chunk.h"
#include "platform/world/definition.h"
#include "platform/world/rule_assets.h"
#include "platform/world/types.h"
#include "world/mesh.h"
#include "world/world_internals.h"

namespace world {

Color32 to_color32(engine::Color c) {
    // Clamping first keeps the cast in range: 1.7 becomes 255 and -0.2 becomes 0. lround takes
    // halves away from zero, so 0.5 gives 127.5 and then 128.
    auto channel = [](float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    return {channel(c.r), channel(c.g), channel(c.b), channel(c.a)};
}

void VoxelDefinition::set_all_textures(const std::string& texture) { textures.fill(texture); }

void VoxelDefinition::set_textures(const std::string& top, const std::string& bottom, const std::string& sides) {
    // The sides go into all faces first; top and bottom must follow, or the fill would overwrite
    // them.
    textures.fill(sides);
    textures[static_cast<size_t>(FaceDirection::Top)] = top;
    textures[static_cast<size_t>(FaceDirection::Bottom)] = bottom;
}

Color32 Chunk::tint(int index) const {
    // The binary search relies on entries sorted by voxel index. A voxel without an entry has the
    // default Color32.
    auto it = std::lower_bound(tints_.begin(), tints_.end(), index, [](const auto& e, int i) { return e.first < i; });
    return it != tints_.end() && it->first == index ? it->second : Color32{};
}

// A damage entry holds the points still left, not the damage done. Without an entry the
// definition's full points count, or 0 when it is null.
int Chunk::resistance_left(int index, const VoxelDefinition* definition) const {
    auto it = std::lower_bound(damage_.begin(), damage_.end(), index, [](const auto& e, int i) { return e.first < i; });
    if (it != damage_.end() && it->first == index) return it->second;
    return definition ? definition->resistance_points : 0;
}

uint32_t ChunkMesh::section_first_quad(MeshSection s) const {
    // Adds up the sections before `s`: counts of 5, 3 and 2 give the third section a first quad of
    // 8.
    uint32_t first = 0;
    for (size_t i = 0; i < static_cast<size_t>(s); ++i) first += section_quads[i];
    return first;
}

const std::string& AssetNode::as_string() const {
    // Static, so the returned reference stays valid after the call when the node is of another
    // kind.
    static const std::string empty;
    return is_string() ? std::get<3>(value_) : empty;
}

const AssetNode::Array& AssetNode::items() const {
    static const Array empty;
    return is_array() ? std::get<4>(value_) : empty;
}

const AssetNode::Object& AssetNode::members() const {
    static const Object empty;
    return is_object() ? std::get<5>(value_) : empty;
}

// members() is empty for a node that is no object, so the answer is null there too. With a
// repeated key the first one wins.
const AssetNode* AssetNode::find(std::string_view key) const {
    for (const auto& [k, v] : members())
        if (k == key) return &v;
    return nullptr;
}

uint8_t render_class(const VoxelDefinition* d) {
    if (!d) return kClassNone;
    switch (d->render_type) {
        case RenderType::Opaque: return kClassOpaque;
        case RenderType::Cutout:
        case RenderType::Transparent: return kClassTranslucent;
        default: return kClassNone;
    }
}

void rebuild_rows(Chunk& chunk, const uint8_t* class_of_type) {
    const auto voxels = chunk.voxels();
    auto& opaque = WorldInternals::opaque_rows(chunk);
    auto& drawn = WorldInternals::drawn_rows(chunk);
    auto& translucent = WorldInternals::translucent_rows(chunk);
    for (int row = 0; row < 256; ++row) {
        uint16_t o = 0, t = 0;
        const Voxel* v = &voxels[static_cast<size_t>(row * 16)];
        for (int x = 0; x < 16; ++x) {
            // Type 0 is an empty voxel and skips the table. Bit x of row y * 16 + z is the voxel
            // (x, y, z), so x = 3 sets 0x0008.
            const uint8_t c = v[x].type_index ? class_of_type[v[x].type_index] : uint8_t{kClassNone};
            o |= static_cast<uint16_t>((c == kClassOpaque) << x);
            t |= static_cast<uint16_t>((c == kClassTranslucent) << x);
        }
        opaque[static_cast<size_t>(row)] = o;
        translucent[static_cast<size_t>(row)] = t;
        drawn[static_cast<size_t>(row)] = static_cast<uint16_t>(o | t);
    }
}

}  // namespace world
