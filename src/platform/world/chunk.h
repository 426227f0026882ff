// Voxels as the world stores them: the 6-byte voxel, the 16 x 16 x 16 chunk, and a voxel's
// 3 x 3 x 3 neighbourhood. The world owns chunks and changes them on the main thread; callers
// read them there.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "platform/world/types.h"

namespace engine {
class GameObject;
}

namespace world {

class VoxelDefinition;

// One voxel as a chunk stores it: 6 bytes.
struct Voxel {
    TypeIndex type_index = 0;
    uint8_t opaque = 0;        // the definition's opacity, 0..15
    uint8_t light = 0;         // sunlight, 0..15
    uint8_t torch_light = 0;   // light of emitting voxels, 0..15
    uint8_t flags = 0;         // low 4 bits: water level
    int water_level() const { return flags & 15; }
};
static_assert(sizeof(Voxel) == 6);

enum class ChunkRenderState : uint8_t { Pending, RenderingRequested, RenderingComplete };

// A 16 x 16 x 16 block of voxels. The world owns chunks and changes their voxels; callers read.
class Chunk {
public:
    Int3 coord;            // chunk coordinates
    Vector3d position;     // voxel-world position of the chunk's centre
    bool above_surface = false;   // generated above the terrain: no voxel at generation
    bool populated = false;       // terrain and decorations (trees) are in
    bool is_dirty = false;        // its mesh no longer matches its voxels or light
    bool nav_mesh_ready = false;  // set by the navigation builder
    ChunkRenderState render_state = ChunkRenderState::Pending;
    engine::GameObject* scene_object = nullptr;   // set by the renderer side

    const Voxel& voxel(int index) const { return voxels_[static_cast<size_t>(index)]; }
    std::span<const Voxel, kChunkVolume> voxels() const { return voxels_; }
    // Tint of a voxel; opaque white when it has none.
    Color32 tint(int index) const;
    // Resistance a damaged voxel has left, or its definition's full points when undamaged.
    int resistance_left(int index, const VoxelDefinition* definition) const;
    Int3 origin() const { return {coord.x * 16, coord.y * 16, coord.z * 16}; }

    // Chunks' memory is recycled: an unloaded chunk's goes to the next one made, which then
    // needs no fresh pages from the system. Thread-safe.
    static void* operator new(std::size_t size);
    static void operator delete(void* memory, std::size_t size);

    // Occupancy, one bit per voxel: row (y * 16 + z), bit x. Maintained by the world.
    const std::array<uint16_t, 256>& opaque_rows() const { return opaque_rows_; }
    const std::array<uint16_t, 256>& drawn_rows() const { return drawn_rows_; }
    const std::array<uint16_t, 256>& translucent_rows() const { return translucent_rows_; }

private:
    friend class VoxelWorld;
    friend struct WorldInternals;
    std::array<Voxel, kChunkVolume> voxels_{};
    std::array<uint16_t, 256> opaque_rows_{};
    std::array<uint16_t, 256> drawn_rows_{};
    std::array<uint16_t, 256> translucent_rows_{};   // drawn and not opaque
    std::vector<std::pair<uint16_t, Color32>> tints_;        // sorted by index
    std::vector<std::pair<uint16_t, uint8_t>> damage_;       // sorted by index: resistance left
    std::array<Chunk*, 6> neighbours_{};                     // FaceDirection order
    uint32_t version_ = 0;               // bumped by every change that needs a new mesh
    bool in_dirty_list_ = false;
    bool mesh_delivered_ = false;
    bool mesh_in_flight_ = false;
    bool unsaved_ = false;   // edited since its record was last handed to the chunk store
    // Some voxel may hold torch light: set wherever torch light is raised, never cleared but by
    // a relight. Lighting a column beside a chunk without it skips reading its torch light.
    bool torch_lit_ = false;
};

// One entry of a 3 x 3 x 3 neighbourhood.
struct VoxelNeighbour {
    Chunk* chunk = nullptr;        // nullptr when the place is in no loaded chunk
    int voxel_index = 0;
    Vector3d position;
    TypeIndex type_index() const { return chunk ? chunk->voxel(voxel_index).type_index : TypeIndex{0}; }
};
// Slot of offset (dx, dy, dz), each -1..1, in the rotated frame: dx left/right, dy below/above,
// dz back/forward. Slot 13 is the centre.
constexpr int neighbour_slot(int dx, int dy, int dz) { return (dy + 1) * 9 + (dz + 1) * 3 + (dx + 1); }

}  // namespace world
