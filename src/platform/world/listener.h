// The world's change events, for the game's components and the world's own parts.
#pragma once

#include "platform/world/types.h"

namespace world {

class Chunk;
class VoxelDefinition;

// Change events, raised on the main thread to every subscriber in the order they subscribed.
// The defaults do nothing. A subscriber may unsubscribe (itself or another) during an event;
// one that subscribes during an event hears the next one.
class WorldListener {
public:
    virtual ~WorldListener() = default;
    virtual void on_voxel_placed(Vector3d /*position*/, const VoxelDefinition&, bool /*play_sound*/) {}
    // A voxel emptied by clear_voxel (not by damage: that is on_voxel_destroyed).
    virtual void on_voxel_cleared(Vector3d /*position*/, const VoxelDefinition& /*was*/) {}
    // A voxel that took damage and survived.
    virtual void on_voxel_damaged(Chunk&, int /*voxel_index*/, int /*resistance_left*/, bool /*cracks*/,
                                  bool /*recoverable*/) {}
    virtual void on_voxel_destroyed(Vector3d /*position*/, const VoxelDefinition&, bool /*particles*/,
                                    bool /*sound*/) {}
    // A chunk entered the world (generated, or loaded from the chunk store).
    virtual void on_chunk_loaded(const Chunk&) {}
    // A chunk's new mesh is ready (it is in the next take_meshes()).
    virtual void on_chunk_meshed(Int3 /*chunk*/) {}
    // A chunk left the world; its voxels are no longer readable.
    virtual void on_chunk_unloaded(Int3 /*chunk*/) {}
};

}  // namespace world
