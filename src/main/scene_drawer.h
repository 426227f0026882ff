// Draws one frame of the running game into the window: the voxel world from its camera, the
// models, the particles and outline boxes in it, then the UI over them. Main thread, context
// current.
#pragma once

#include <filesystem>
#include <span>

#include "render/box_outline_renderer.h"
#include "render/particle_renderer.h"
#include "render/ui_layout.h"
#include "render/ui_pointer.h"
#include "render/ui_renderer.h"
#include "render/voxel_object_renderer.h"
#include "render/world_renderer.h"

namespace engine {
class Runtime;
}
namespace world {
class VoxelWorld;
}

namespace brickyard {

class SceneDrawer {
public:
    explicit SceneDrawer(const std::filesystem::path& assets_dir);

    // Draws `world` (the game's live one; none: the sky and the UI only) and `frame`, a layout of
    // the runtime's UI for a window of width x height pixels. `announce_camera` raises the begin-camera event (what the
    // point-light manager sorts its lights by), once per stepped frame; a redraw of a frame that
    // did not step leaves it out.
    render::WorldDrawStats draw(engine::Runtime& runtime, world::VoxelWorld* world, const render::UiFrame& frame,
                                const render::UiPointer& pointer, int width, int height, bool announce_camera = true,
                                std::span<const render::OutlineBox> outlines = {});
    // Takes the meshes `world` finished and the chunks it unloaded since the last call (draw does
    // too): for a frame that steps but is not drawn.
    void sync(world::VoxelWorld* world) { world_.sync(world); }
    // For what is drawn over the frame (text panels, the focus frame).
    render::UiRenderer& ui() { return ui_; }

private:
    render::WorldRenderer world_;
    render::ParticleRenderer particles_;
    render::BoxOutlineRenderer outlines_;
    render::VoxelObjectRenderer objects_;
    render::UiRenderer ui_;
    int darkness_id_;
};

}  // namespace brickyard
