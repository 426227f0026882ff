// The mesher's passes and the scratch they share: culling and the face emitter (mesher.cpp),
// the render hooks that decide what each voxel is drawn as before culling
// (mesher_render_hooks.cpp), and the texture hooks that choose the layers of the drawn faces
// (mesher_texture_hooks.cpp). Internal to the world library.
#pragma once

#include <array>
#include <iterator>
#include <cstdint>
#include <utility>
#include <vector>

#include "world/mesher.h"

namespace world::mesher_detail {

constexpr uint32_t kInner = 0x1FFFEu;   // padded x = 1..16

struct Offset {
    int x, y, z;
};

struct Scratch {
    std::array<std::vector<ChunkFace>, 3> section_faces;   // the emitter's faces, by mesh section
    std::array<std::array<uint32_t, 256>, kFaceCount> faces;   // inner row (y-1)*16 + (z-1)
    std::array<std::array<uint64_t, 4>, kFaceCount> face_rows;   // bit per row of faces: has faces
    std::array<uint32_t, 256> overridden;
    std::vector<std::pair<int, const VoxelDefinition*>> overrides;   // padded index, ascending
    // The block as drawn, after the render hooks: types and occupancy rows.
    std::array<TypeIndex, kPadVolume> types;
    std::array<uint32_t, kPad * kPad> opaque;
    std::array<uint32_t, kPad * kPad> translucent;
    // Render hooks: for each hooked definition, its voxels to resolve and the rows of its type
    // in the wide block; the answers of the last batch call.
    struct Batch {
        VoxelDefinition* vd = nullptr;
        bool one_by_one = false;   // the definition has no batch hook: its voxels are asked one by one
        std::array<uint32_t, kPad * kPad> cells{};
        std::array<uint64_t, 6> rows{};   // bit per row of cells: holds a voxel
        std::array<uint32_t, kWide * kWide> own_type{};
    };
    std::vector<Batch> batches;
    // The wide block's rows: non-empty voxels, and the type of the first with its run.
    std::array<uint32_t, kWide * kWide> not_empty;
    std::array<TypeIndex, kWide * kWide> first_type;
    std::array<uint32_t, kWide * kWide> first_run;
    std::array<uint16_t, kWide * kWide> mixed_rows;   // the rows holding several types
    RenderBatchAnswers answers;
};

// What culling reads: the stored block, or the block as the render hooks draw it.
struct Drawn {
    const TypeIndex* types;
    const uint32_t* opaque;
    const uint32_t* translucent;
};

// Mesh section by RenderType (Empty, Opaque, Cutout, Transparent, Custom); -1: not meshed.
inline constexpr int kSection[5] = {-1, 0, 1, 2, -1};

inline int section_of(RenderType type) {
    const auto i = static_cast<size_t>(type);
    return i < std::size(kSection) ? kSection[i] : -1;
}

// Asks the render hook of every hooked voxel of the chunk and of its border, and writes the
// block as drawn into the scratch. Definitions with a batch hook are asked once for all their
// voxels. Answers whether any voxel changed.
bool apply_render_hooks(const MeshInput& in, Scratch& s);

// Asks the texture hooks of the mesh's faces, whose sections are in place, and writes their
// layers: each face's definition is the one its voxel is drawn as (types: the block as drawn).
void apply_texture_hooks(const MeshInput& in, const Scratch& s, const TypeIndex* types, ChunkMesh& mesh);

// The definition a render hook drew at padded index pi, for one kept by pointer (overridden).
const VoxelDefinition* find_override(const Scratch& s, int pi);

}  // namespace world::mesher_detail
