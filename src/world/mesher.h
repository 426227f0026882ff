// The chunk mesher: a pure function from a snapshot of one chunk and the border of its 26
// neighbours to a ChunkMesh. It knows nothing of the world; it runs on worker threads.
#pragma once

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/world/definition.h"
#include "platform/world/types.h"
#include "platform/world/voxel_world.h"
#include "world/mesh.h"

namespace world {

// The snapshot is an 18 x 18 x 18 block: the chunk at padded coordinates 1..16, its
// neighbours' border voxels at 0 and 17.
inline constexpr int kPad = 18;
inline constexpr int kPadVolume = kPad * kPad * kPad;
constexpr int pad_index(int x, int y, int z) { return (y * kPad + z) * kPad + x; }
constexpr int pad_row(int y, int z) { return y * kPad + z; }
inline constexpr int kWide = 20;
// Wide coordinates are padded ones plus 1: the chunk is at 2..17.
constexpr int wide_index(int x, int y, int z) { return (y * kWide + z) * kWide + x; }

struct MeshInput {
    const VoxelWorld* world = nullptr;             // handed to the hooks
    Int3 origin;                                   // the chunk's minimum corner, in voxels
    std::array<TypeIndex, kPadVolume> types;
    std::array<uint8_t, kPadVolume> light;         // sunlight << 4 | torch light
    // Occupancy rows (pad_row(y, z)), bit x: opaque voxels, and drawn voxels that are not
    // opaque (cutout and transparent).
    std::array<uint32_t, kPad * kPad> opaque;
    std::array<uint32_t, kPad * kPad> translucent;
    std::vector<std::pair<uint16_t, Color32>> tints;   // chunk voxel index -> tint, sorted
    // Water level (1..15; 0 and 15 fill the block) of the chunk's voxels, by voxel_index: a
    // transparent voxel below 15 with no voxel of its type above has a lower surface.
    std::array<uint8_t, kChunkVolume> water;
    // The world's definitions by type index; entries of the types in this snapshot are set.
    VoxelDefinition* const* definitions = nullptr;
    bool any_render_hook = true;   // false: no definition has a render hook, skip asking
    // With render hooks: the types of the 20 x 20 x 20 block around the chunk (wide_index), so
    // the border voxels' hooks see their own 26 neighbours too. Sized only then: without hooks
    // the input carries no wide block.
    bool has_wide = false;
    bool merge_faces = false;   // WorldSettings::merge_faces
    std::vector<TypeIndex> wide;
};

// Builds the mesh. Thread-safe for distinct inputs; calls the render and texture hooks of the
// definitions it meets. Render hooks are resolved first, for the chunk and its border: faces
// are culled between the voxels as drawn, while occlusion and light come from the stored ones. Reuses per-thread scratch buffers; the mesh is its only allocation.
ChunkMesh build_mesh(const MeshInput& input);

}  // namespace world
