// An inspection aid: every frame it reads out everything the voxel world knows about the voxel
// under a small marker cube named "DEBUG": its cell and index in the chunk, its definition, its
// opacity, light, torch light and water level, its chunk's flags and render state, the chunk's
// scene object, and the voxel's placeholder (made by the world if the voxel has none) with its
// model instance. Setting `chunkRefresh` redraws the chunk once.
//
// Put on any object, it makes the marker at that object's position when first started and
// removes itself; the marker carries the read-out. The engine has no mesh primitives: the
// marker is a plain object scaled to 0.3, which the window draws as a small cube.
// Called on the main thread.
#pragma once

#include "platform/engine/component.h"
#include "platform/engine/math.h"
#include "platform/engine/ref.h"
#include "platform/engine/registry.h"
#include "platform/world/definition.h"
#include "platform/world/placeholder.h"

namespace Brickwise {

class DebugPosition : public engine::Component {
public:
    static constexpr const char* kMarkerName = "DEBUG";

    engine::Vector3 position;        // engine position of the marker
    engine::Vector3 chunkPosition;   // the chunk's centre in engine space
    int py = 0, pz = 0, px = 0;      // the voxel's cell in its chunk
    int voxelIndex = 0;              // y * 256 + z * 16 + x
    // The voxel's definition; none for an empty place, a place in no loaded chunk, or while
    // there is no world (the definition belongs to the world's library).
    const world::VoxelDefinition* type = nullptr;
    int opaque = 0, voxelLight = 0, torchLight = 0, waterLevel = 0;
    bool chunkAboveSurface = false, chunkPopulated = false, chunkRendered = false, chunkIsDirty = false;
    bool chunkRefresh = false;       // one-shot: redraw the chunk at the next frame
    engine::Ref<engine::GameObject> chunkObject;
    engine::Ref<world::VoxelPlaceholderBase> placeholder;   // none for an empty place
    engine::Ref<engine::GameObject> modelInstance;          // the placeholder's

    // Sets voxelIndex and the cell it names: py = index / 256, pz = (index / 16) & 15,
    // px = index & 15.
    void set_voxel_index(int index);

    static void bind(engine::TypeBinder<DebugPosition>& b);

protected:
    void start() override;
    void update() override;
};

}  // namespace Brickwise
