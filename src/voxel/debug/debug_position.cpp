/*
 * Moves the read-out off the object that first carries it and onto a marker, then samples the
 * world under that marker each frame. In update() the marker's position becomes a chunk and a
 * voxel index, and every later read depends on that pair, so both early returns come before them.
 * The bound fields are mostly outputs; chunkRefresh is an input that update() consumes.
 */
#include "voxel/debug/debug_position.h"

#include <string_view>

#include "platform/engine/object.h"
#include "platform/engine/scene.h"
#include "platform/world/chunk.h"
#include "platform/world/settings.h"
#include "platform/world/types.h"
#include "platform/world/voxel_world.h"

namespace Brickwise {

void DebugPosition::start() {
    // The marker carries this same component, so its own start() must stop here; without the name
    // check each marker would make another.
    if (game_object().name() == std::string_view(kMarkerName)) return;
    engine::GameObject* marker = engine::create_object(kMarkerName);
    marker->transform().local_position = transform().position();
    marker->transform().local_scale = {0.3f, 0.3f, 0.3f};
    marker->add_component<DebugPosition>();
    // Only the component goes; the object it was put on stays in the scene.
    engine::destroy(this);
}

void DebugPosition::set_voxel_index(int index) {
    voxelIndex = index;
    // Undoes y * 256 + z * 16 + x: for index 1234, py = 4, pz = 77 & 15 = 13 and px = 2, and 1024
    // + 208 + 2 gives 1234 again.
    py = voxelIndex / 256;
    pz = (voxelIndex / 16) & 15;
    px = voxelIndex & 15;
}

void DebugPosition::update() {
    world::VoxelWorld* w = world::VoxelWorld::instance();
    if (!w) {
        // The definition went with the world's library; the other read-outs stay.
        type = nullptr;
        return;
    }
    position = transform().position();
    world::Chunk* chunk = nullptr;
    int index = 0;
    if (!w->get_voxel_index(w->to_world_position(position), chunk, index)) {
        type = nullptr;
        placeholder.reset();
        modelInstance.reset();
        return;
    }
    set_voxel_index(index);
    const world::Vector3d pivot = w->world_pivot();
    chunkPosition = {float(chunk->position.x + pivot.x), float(chunk->position.y), float(chunk->position.z + pivot.z)};

    const world::Voxel& voxel = chunk->voxel(voxelIndex);
    // Type index 0 means an empty place, so no definition is looked up for it.
    type = voxel.type_index ? w->definition(voxel.type_index) : nullptr;
    opaque = voxel.opaque;
    voxelLight = voxel.light;
    torchLight = voxel.torch_light;
    // The water level is the low four bits of the flags, 0 to 15; the mask drops the other bits.
    waterLevel = voxel.flags & 15;

    chunkAboveSurface = chunk->above_surface;
    chunkPopulated = chunk->populated;
    chunkIsDirty = chunk->is_dirty;
    chunkRendered = chunk->render_state == world::ChunkRenderState::RenderingComplete;
    chunkObject = chunk->scene_object;

    placeholder = w->get_placeholder(chunk, voxelIndex, true);
    if (placeholder) modelInstance = placeholder->modelInstance;

    if (chunkRefresh) {
        // Cleared before the redraw so that one request gives one redraw. A request made while the
        // marker is in no chunk stays pending, because update() returns before reaching this
        // point.
        chunkRefresh = false;
        world::RedrawOptions redraw;
        redraw.include_neighbours = false;
        redraw.refresh_lightmap = true;
        redraw.refresh_mesh = true;
        redraw.ignore_frustum = false;
        w->redraw_chunk(chunk, redraw);
    }
}

void DebugPosition::bind(engine::TypeBinder<DebugPosition>& b) {
    b.setting("position", &DebugPosition::position)
        .setting("chunkPosition", &DebugPosition::chunkPosition)
        .setting("py", &DebugPosition::py)
        .setting("pz", &DebugPosition::pz)
        .setting("px", &DebugPosition::px)
        .setting("voxelIndex", &DebugPosition::voxelIndex)
        .setting("opaque", &DebugPosition::opaque)
        .setting("voxelLight", &DebugPosition::voxelLight)
        .setting("torchLight", &DebugPosition::torchLight)
        .setting("waterLevel", &DebugPosition::waterLevel)
        .setting("chunkAboveSurface", &DebugPosition::chunkAboveSurface)
        .setting("chunkPopulated", &DebugPosition::chunkPopulated)
        .setting("chunkRendered", &DebugPosition::chunkRendered)
        .setting("chunkIsDirty", &DebugPosition::chunkIsDirty)
        .setting("chunkRefresh", &DebugPosition::chunkRefresh)
        .setting("chunkObject", &DebugPosition::chunkObject)
        .setting("modelInstance", &DebugPosition::modelInstance);
}

}  // namespace Brickwise
