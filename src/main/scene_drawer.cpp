// Built with the window only (BRICKYARD_HAS_WINDOW).
#ifdef BRICKYARD_HAS_WINDOW
#include "main/scene_drawer.h"

#include <algorithm>
#include <optional>

#include "engine/runtime.h"
#include "platform/engine/render_events.h"
#include "platform/engine/shader_globals.h"
#include "platform/world/types.h"
#include "platform/world/voxel_world.h"

namespace brickyard {

namespace {

constexpr const char* kFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The world's camera as the render pipeline announces it, with the far plane the world
// renderer draws to (so the particles' depth test agrees with the world's depth).
engine::RenderCamera render_camera(const world::VoxelWorld& world, int width, int height) {
    // The caller must have checked that camera() is not null.
    const world::CameraView& view = *world.camera();
    engine::RenderCamera camera;
    camera.position = view.position;
    camera.forward = view.forward;
    camera.up = view.up;
    camera.vertical_fov_degrees = view.vertical_fov_degrees;
    // A height of zero would divide by zero, so the view's own aspect stands in.
    camera.aspect = height > 0 ? float(width) / float(height) : view.aspect;
    camera.near_plane = view.near_plane;
    const float view_distance = float(world.settings().view_distance * world::kChunkSize);
    // A view distance of 160 voxels gives 160 * 1.5 + 32 = 272, unless the camera's own far plane
    // is nearer.
    camera.far_plane = std::min(view.far_plane, view_distance * 1.5f + 32);
    return camera;
}

}  // namespace

SceneDrawer::SceneDrawer(const std::filesystem::path& assets_dir)
    : ui_(assets_dir, kFontFile), darkness_id_(engine::shader_property_id("_BWDarkness")) {}

render::WorldDrawStats SceneDrawer::draw(engine::Runtime& runtime, world::VoxelWorld* world,
                                         const render::UiFrame& frame, const render::UiPointer& pointer, int width,
                                         int height, bool announce_camera,
                                         std::span<const render::OutlineBox> outlines) {
    world_.sync(world);
    world_.look().clock = float(runtime.unscaled_time());
    // Daylight is the inverse of the global darkness: 0.25 gives 0.75, and values outside 0 to 1
    // are clamped first.
    world_.look().sky.daylight = 1 - std::clamp(engine::get_global_float(darkness_id_), 0.0f, 1.0f);
    // Stays empty without a world or a camera, which also skips the models, particles and outlines
    // below.
    std::optional<engine::RenderCamera> camera;
    if (world && world->camera()) {
        camera = render_camera(*world, width, height);
        // Raised before anything is drawn, so what its listeners change, such as the order of the
        // lights, is in place for this frame.
        if (announce_camera) engine::begin_camera_rendering({runtime.frame_count(), width, height}, *camera);
    }
    const render::WorldDrawStats drawn = world_.draw(world, width, height);
    // With the camera inside a solid voxel, nothing more of the scene is drawn over the world
    // renderer's result.
    if (camera && !drawn.camera_inside_solid) {
        objects_.draw(*world, *camera, width, height, world_.texture_array());
        particles_.draw(runtime.particles().particles(), *camera, width, height);
        outlines_.draw(outlines, *camera, width, height);
    }
    // Last, so that it covers the scene, and outside the condition, so that menus show without a
    // camera too.
    ui_.draw(frame, pointer, width, height);
    return drawn;
}

}  // namespace brickyard

#endif
