// The hooks a voxel definition may carry: asked at placement (main thread) and while its
// chunks are meshed (on the world's worker threads).
//
// Mesher threads. A mesh job gets a copy of its chunk and the border of its 26 neighbours and
// calls, on its worker, the render hook and the texture hooks of the definitions it meets.
// Those hooks must therefore be thread-safe; they receive the world they mesh for and may read
// definitions and that world's seed (`get_random_value`, `get_random_int`), nothing else of
// it. Hooks are installed once, when the first world on a library loads; definitions are not
// changed once registered.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>

#include "platform/world/chunk_face.h"
#include "platform/world/types.h"

namespace world {

class VoxelDefinition;
class VoxelWorld;

// Asked before a voxel of the definition is placed in `world`: answer the definition to store,
// or nullptr to place nothing. Called on the main thread.
using PlacementHook =
    std::function<VoxelDefinition*(VoxelWorld& world, Vector3d position, VoxelDefinition* vd, int rotation)>;

// Asked while a chunk is meshed, for a voxel of the definition: answer the definition whose
// appearance to draw, or nullptr to draw nothing. The stored voxel keeps its definition.
// Arguments: the world being meshed, the voxel's position, its stored definition, then its 26
// neighbours' type indices. Called for every voxel of the definition in a meshed chunk, and for
// those of the neighbours' border voxels beside a non-empty voxel of the chunk (their answers
// decide which of its faces show), on mesher threads: must be thread-safe and should not
// allocate.
using RenderHook = std::function<VoxelDefinition*(
    const VoxelWorld& world, Vector3d position, VoxelDefinition* vd, int topCenterTypeIndex, int bottomCenterTypeIndex,
    int backLeftTypeIndex, int backTypeIndex, int backRightTypeIndex, int leftTypeIndex,
    int rightTypeIndex, int forwardLeftTypeIndex, int forwardTypeIndex, int forwardRightTypeIndex,
    int topBackLeftTypeIndex, int topBackTypeIndex, int topBackRightTypeIndex, int topLeftTypeIndex,
    int topRightTypeIndex, int topForwardLeftTypeIndex, int topForwardTypeIndex,
    int topForwardRightTypeIndex, int bottomBackLeftTypeIndex, int bottomBackTypeIndex,
    int bottomBackRightTypeIndex, int bottomLeftTypeIndex, int bottomRightTypeIndex,
    int bottomForwardLeftTypeIndex, int bottomForwardTypeIndex, int bottomForwardRightTypeIndex)>;

// The render hook for every voxel of the definition in one mesh build at once, for hooks that
// can resolve many voxels faster together. Set beside `render_hook` (which stays the definition
// of what each voxel is drawn as); the mesher then calls this instead. It must answer, for each
// voxel it is given, exactly what `render_hook` would answer, called for those voxels one by
// one in the order of the cell rows (y, then z, then x ascending). Same threading rules.
struct RenderBatchAnswers;
struct RenderBatch {
    const VoxelWorld* world = nullptr;
    // World position of the block's cell (0, 0, 0). Cells are an 18 x 18 x 18 block: the chunk
    // at 1..16 and its neighbours' border voxels at 0 and 17.
    Int3 origin;
    // Type indices of the 20 x 20 x 20 block around the cells (cell (x, y, z) at (x + 1, y + 1,
    // z + 1)), index (y * 20 + z) * 20 + x, and which of them are not empty: rows y * 20 + z,
    // bit x.
    const TypeIndex* types = nullptr;
    const uint32_t* not_empty = nullptr;
    // Rows of the same layout: where the type is the hooked definition's own.
    const uint32_t* own_type = nullptr;
    // The voxels to resolve: rows y * 18 + z of the cells, bit x; and which of those rows hold
    // one: bit r % 64 of rows[r / 64] (6 words).
    const uint32_t* cells = nullptr;
    const uint64_t* rows = nullptr;
    RenderBatchAnswers* answers = nullptr;   // where the hook writes its answers
};

// What a batch render hook answers, a cell row at a time (rows y * 18 + z, bit x), so that the
// mesher can draw whole rows at once. For every row of `cells` that holds a voxel, the hook
// writes `none` (the voxels answered nullptr), `chosen[k][row]` for each k below `choice_count`
// (the voxels answered `choices[k]`) and `each` (the voxels answered `one_by_one[row * 18 + x]`);
// each voxel is in at most one of them, and one in none of them is answered the hooked
// definition itself. `choices` is the hook's own table of the distinct definitions it answers
// with; the other rows are not read.
struct RenderBatchAnswers {
    static constexpr int kChoices = 16;
    static constexpr int kRows = 18 * 18;
    int choice_count = 0;
    std::array<VoxelDefinition*, kChoices> choices{};
    std::array<uint32_t, kRows> none;
    std::array<std::array<uint32_t, kRows>, kChoices> chosen;
    std::array<uint32_t, kRows> each;
    std::array<VoxelDefinition*, kRows * 18> one_by_one;
};
using RenderBatchHook = std::function<void(const RenderBatch& batch, VoxelDefinition* vd)>;

// Asked once for each drawn face of a voxel of the definition in a hooked direction: answer the
// texture-array index of that face. The mesher passes iteration 0 for every face, and the world
// being meshed. Called on mesher threads: must be thread-safe and should not allocate.
using TextureHook =
    std::function<int(const VoxelWorld& world, int defaultTextureIndex, Vector3d position, int iteration)>;

// The texture hook of one direction for a run of drawn faces of the definition at once, for
// hooks that choose many layers faster together. Set beside `texture_hooks` (which stay the
// definition of each face's layer, and must be set too); the mesher then calls this instead.
// It must write, for each face, exactly what the per-face hook answers for it with iteration 0
// (as a layer: the answer's low 16 bits), and change nothing else of the faces. Same threading
// rules.
struct TextureBatch {
    const VoxelWorld* world = nullptr;   // the world being meshed
    Int3 origin;                         // world position of the chunk's voxel (0, 0, 0)
    FaceDirection direction = FaceDirection::Top;
    // The run: each face's x(), y(), z() in the chunk, and its layer, the definition's own for
    // the direction until the hook writes the chosen one.
    ChunkFace* faces = nullptr;
    size_t count = 0;
};
using TextureBatchHook = std::function<void(const TextureBatch& batch)>;

}  // namespace world
