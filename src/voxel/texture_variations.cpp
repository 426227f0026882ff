/*
 * Maps weighted texture variations onto the faces of a voxel definition. Init builds a table of
 * 100 buckets from the weights and installs hooks on the chosen faces. A lookup then goes from
 * position to a bucket, from the bucket through `results` to an entry of `config`, and from there
 * to its texture index. The hooks read these members at each call, so a rebuilt table takes effect
 * without hooking again.
 */
#include "voxel/texture_variations.h"

namespace Brickwise {

void TextureVariations::Init() {
    if (!voxelDefinition || !config) return;
    ComputeMatchesMatrix();
    // No table exists when the list is empty or the weights add up to nothing, and the faces are
    // then left unhooked.
    if (!results || results->size() != 100) return;
    using world::FaceDirection;
    const std::pair<Side, FaceDirection> kFaces[] = {{Side::Top, FaceDirection::Top},
                                                     {Side::Bottom, FaceDirection::Bottom},
                                                     {Side::Back, FaceDirection::Back},
                                                     {Side::Forward, FaceDirection::Forward},
                                                     {Side::Left, FaceDirection::Left},
                                                     {Side::Right, FaceDirection::Right}};
    for (const auto& [s, face] : kFaces) {
        if (side != Side::AnySide && side != s) continue;
        // The hooks capture `this`, so the asset must stay at its address for as long as the
        // definition can call them.
        voxelDefinition->texture_hooks[static_cast<size_t>(face)] = [this](const world::VoxelWorld& w, int defaultTextureIndex,
                                                                           world::Vector3d position, int iteration) {
            return ResolveTexture(w, defaultTextureIndex, position, iteration);
        };
        voxelDefinition->texture_batch_hooks[static_cast<size_t>(face)] = [this](const world::TextureBatch& batch) { ResolveTextures(batch); };
    }
}

void TextureVariations::ComputeMatchesMatrix() {
    if (!config || config->empty()) return;
    float total = 0;
    for (const auto& v : *config) total += v.probability;
    // Returning here leaves an earlier table as it was.
    if (total <= 0) return;
    float acc = 0;
    for (auto& v : *config) {
        // Each share starts exactly where the previous one ended, so rounding can't open a gap.
        // Weights 3 and 1 give [0, 0.75) and [0.75, 1): buckets 0 to 74 name entry 0, and 75 to 99
        // name entry 1.
        v.probStart = acc;
        acc += v.probability / total;
        v.probEnd = acc;
    }
    if (!results || results->size() != 100) results.emplace(100, 0);
    for (int i = 0; i < 100; ++i) {
        const float p = static_cast<float>(i) / 100.0f;
        for (size_t j = 0; j < config->size(); ++j) {
            // The upper end is exclusive, so an entry of weight 0 has an empty share and is never
            // picked.
            if ((*config)[j].probStart <= p && p < (*config)[j].probEnd) {
                (*results)[static_cast<size_t>(i)] = static_cast<int32_t>(j);
                break;
            }
        }
    }
}

void TextureVariations::OnValidate() { ComputeMatchesMatrix(); }

int TextureVariations::ResolveTexture(int defaultTextureIndex, world::Vector3d position, int iteration) const {
    const world::VoxelWorld* env = world::VoxelWorld::instance();
    // Without a live world the factor 99.999 keeps a random value of 1.0 in bucket 99, the last
    // valid index.
    const int r = env ? env->get_random_int(0, 100, position)
                      : static_cast<int>(99.999 * world::VoxelWorld::random_value(0, position));
    return resolve(r, defaultTextureIndex, iteration);
}

int TextureVariations::ResolveTexture(const world::VoxelWorld& world, int defaultTextureIndex, world::Vector3d position,
                                      int iteration) const {
    return resolve(world.get_random_int(0, 100, position), defaultTextureIndex, iteration);
}

void TextureVariations::ResolveTextures(const world::TextureBatch& batch) const {
    // Without a usable table the faces keep the layer they came with.
    if (!config || config->empty() || !results || results->size() != 100) return;
    const int32_t* table = results->data();
    const TextureVariationConfig* variations = config->data();
    const int64_t count = static_cast<int64_t>(config->size());
    const uint32_t seed = batch.world->seed();
    const int64_t ox = batch.origin.x, oy = batch.origin.y, oz = batch.origin.z;
    for (size_t i = 0; i < batch.count; ++i) {
        world::ChunkFace& face = batch.faces[i];
        // Face coordinates are relative to the batch origin; the sum gives the world position that
        // selects the bucket.
        const int r = world::VoxelWorld::random_percentile(seed, ox + face.x(), oy + face.y(), oz + face.z());
        int64_t k = table[r];
        // Only a table left from a longer list names no variation (see resolve).
        if (static_cast<uint64_t>(k) >= static_cast<uint64_t>(count)) {
            k %= count;
            if (k < 0) k += count;
        }
        // The layer holds 16 bits, so texture indices have to fit in 0 to 65535.
        face.layer = static_cast<uint16_t>(variations[k].textureIndex);
    }
}

uint8_t TextureVariations::face_mask() const {
    using world::FaceDirection;
    auto bit = [](FaceDirection f) { return static_cast<uint8_t>(1u << static_cast<int>(f)); };
    switch (side) {
        // Six low bits, one for each face.
        case Side::AnySide: return 0x3F;
        case Side::Top: return bit(FaceDirection::Top);
        case Side::Bottom: return bit(FaceDirection::Bottom);
        case Side::Forward: return bit(FaceDirection::Forward);
        case Side::Back: return bit(FaceDirection::Back);
        case Side::Left: return bit(FaceDirection::Left);
        case Side::Right: return bit(FaceDirection::Right);
    }
    // Reached when `side` holds a number outside the enumeration; Init matches no face in that
    // case either.
    return 0;
}

// `r` indexes the table unchecked, so callers must pass 0 to 99.
int TextureVariations::resolve(int r, int defaultTextureIndex, int iteration) const {
    if (!config || config->empty() || !results || results->size() != 100) return defaultTextureIndex;
    const int64_t count = static_cast<int64_t>(config->size());
    // 64 bits so a large iteration cannot overflow; a negative one wraps into the list. The
    // division is skipped when the sum already names a variation (iteration 0).
    int64_t k = static_cast<int64_t>((*results)[static_cast<size_t>(r)]) + iteration;
    // With 3 variations, entry 2 plus iteration 2 gives 4 and wraps to 1; a sum of -1 leaves
    // remainder -1 and becomes 2.
    if (k < 0 || k >= count) {
        k %= count;
        if (k < 0) k += count;
    }
    return (*config)[static_cast<size_t>(k)].textureIndex;
}

int TextureVariations::variation_count() const { return config ? static_cast<int>(config->size()) : 0; }

// Needs a present `config` and an index below variation_count(), as do the two accessors after it.
std::string TextureVariations::variation_texture(int i) const { return (*config)[static_cast<size_t>(i)].texture; }

std::string TextureVariations::variation_normal_map(int i) const { return (*config)[static_cast<size_t>(i)].normalMap; }

void TextureVariations::set_variation_texture_index(int i, int texture_index) {
    (*config)[static_cast<size_t>(i)].textureIndex = texture_index;
}

}  // namespace Brickwise
