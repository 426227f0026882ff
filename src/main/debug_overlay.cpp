/*
 * Works out what the debug overlay shows: a place for its panel, the boxes around the marked voxel
 * and the lines of figures. A marker object with a DebugPosition component ties these together:
 * place_marker moves it to the voxel the camera looks at, and boxes and text read the component's
 * fields. The marker grows out of a probe object and can be missing at first, so the methods that
 * use it do without it until it appears. Each call of text also advances the smoothed frame time
 * and so counts as one frame.
 */
#include "main/debug_overlay.h"

#include <algorithm>

#include <cstdio>

#include "platform/engine/object.h"
#include "platform/engine/scene.h"
#include "platform/engine/ui.h"
#include "platform/world/settings.h"
#include "platform/world/types.h"
#include "platform/world/voxel_world.h"

namespace brickyard {

namespace {

// The rectangles must share more than one pixel on both axes, so panels that touch or overlap by a
// rounding error count as apart: spans 0 to 100 and 99 to 150 share exactly 1 and don't overlap.
bool overlaps(const render::PixelRect& a, const render::PixelRect& b) {
    return std::min(a.x + a.w, b.x + b.w) - std::max(a.x, b.x) > 1 && std::min(a.y + a.h, b.y + b.h) - std::max(a.y, b.y) > 1;
}

// A text, a button or an icon: what the player reads or presses. Plain backdrops do not count.
bool matters(const render::UiItem& item) {
    // A text item is judged by its text alone; an empty one hides nothing.
    if (item.kind == render::UiItemKind::Text) {
        const auto* text = item.object->get_component<engine::Text>();
        return text && !text->text.empty();
    }
    // A button counts even without a picture, and an image only with a sprite, which leaves out
    // plain coloured areas.
    const auto* image = item.object->get_component<engine::Image>();
    return item.object->get_component<engine::Button>() || (image && !image->sprite.empty());
}

}  // namespace

// Tries eight places and returns the first that covers nothing of interest. Here y is the lower
// edge and grows upwards: in a window 1000 high, a panel 300 high with its top at 0.2 gets y =
// 1000 * 0.8 - 300 = 500 and reaches up to 800.
render::PixelRect place_overlay_panel(const render::UiFrame& frame, engine::Vector2 window, engine::Vector2 panel) {
    // One percent of the height but at least 6: 10.8 for a height of 1080, 6 for 480.
    const float margin = std::max(6.0f, window.y / 100);
    const float left = margin, right = window.x - panel.x - margin;
    std::vector<render::PixelRect> places;
    // Tops as fractions of the height from the top; the right side first, where the scenes keep
    // little near the top.
    for (float top : {0.2f, 0.35f, 0.5f, 0.65f})
        for (float x : {right, left}) places.push_back({x, window.y * (1 - top) - panel.y, panel.x, panel.y});
    for (const render::PixelRect& place : places) {
        const bool free = std::none_of(frame.items.begin(), frame.items.end(),
                                       [&](const render::UiItem& item) { return matters(item) && overlaps(item.rect, place); });
        if (free) return place;
    }
    // When every place covers something, the panel still has to go somewhere: the upper right one.
    return places.front();
}

namespace {

constexpr double kReach = 64;   // voxels the marker may be from the camera

const char* yes_no(bool v) { return v ? "yes" : "no"; }

}  // namespace

// Finds the marker, or starts making one and returns null. Callers must accept null, also on the
// call that creates the probe.
Brickwise::DebugPosition* DebugOverlay::marker() {
    if (engine::GameObject* m = engine::find_object(Brickwise::DebugPosition::kMarkerName))
        if (auto* d = m->get_component<Brickwise::DebugPosition>()) return d;
    // The probe turns itself into the marker when it first starts, in the next frame.
    if (!probe_) {
        // Made once: `probe_` keeps later calls from adding more probes while the first has not
        // yet become the marker.
        engine::GameObject* probe = engine::create_object("Debug Probe");
        probe->add_component<Brickwise::DebugPosition>();
        probe_ = probe;
    }
    return nullptr;
}

// Does nothing while the overlay is hidden, so no probe is created until it is first shown.
void DebugOverlay::place_marker(const world::VoxelWorld* world) {
    if (!shown_ || !world || !world->camera()) return;
    Brickwise::DebugPosition* d = marker();
    if (!d) return;
    const world::CameraView& cam = *world->camera();
    const world::Vector3d origin = world->to_world_position(cam.position);
    const world::Vector3d direction{cam.forward.x, cam.forward.y, cam.forward.z};
    // Used when the ray meets nothing within reach: a point 4 units in front of the camera.
    engine::Vector3 at = cam.position + cam.forward.normalized() * 4.0f;
    // The half steps put the marker in the middle of the voxel, (3, 4, 5) giving (3.5, 4.5, 5.5).
    // On a corner, rounding could assign it to a neighbour when boxes turns the position back into
    // a voxel.
    if (auto hit = world->raycast(origin, direction, kReach))
        at = world->to_engine_position({hit->voxel.x + 0.5, hit->voxel.y + 0.5, hit->voxel.z + 0.5});
    d->transform().set_position(at);
}

// Gives no box, the marker's own, or that and the voxel's; the flag tells the two apart.
std::vector<DebugOverlay::Box> DebugOverlay::boxes(const world::VoxelWorld* world) const {
    std::vector<Box> out;
    engine::GameObject* m = engine::find_object(Brickwise::DebugPosition::kMarkerName);
    if (!shown_ || !world || !m) return out;
    const engine::Vector3 centre = m->transform().position(), half = m->transform().local_scale * 0.5f;
    out.push_back({centre - half, centre + half, false});
    const auto* d = m->get_component<Brickwise::DebugPosition>();
    // No type means there is no voxel to outline, as when the marker hangs in the air.
    if (d && d->type) {
        // Goes back from the marker's centre to whole voxel coordinates, whose corner plus one
        // unit on each axis spans the voxel.
        const world::Int3 v = world::VoxelWorld::voxel_coord(world->to_world_position(centre));
        const engine::Vector3 min = world->to_engine_position({double(v.x), double(v.y), double(v.z)});
        out.push_back({min, min + engine::Vector3{1, 1, 1}, true});
    }
    return out;
}

std::string DebugOverlay::text(double frame_seconds, const DrawFigures& stats, const world::VoxelWorld* world) {
    // The first call takes the frame time as it is; later ones move a tenth of the way. At 16 ms,
    // a single frame of 56 ms gives 14.4 + 5.6 = 20 ms, so the line stays readable.
    smoothed_seconds_ = smoothed_seconds_ <= 0 ? frame_seconds : smoothed_seconds_ * 0.9 + frame_seconds * 0.1;
    char line[256];
    std::string out;
    // snprintf returns the length the full line would have had, which can exceed the buffer. For
    // 300 just the 255 characters stored are appended; a negative result leaves an empty line.
    auto add = [&](int n) {
        if (n > 0) out.append(line, std::size_t(n) < sizeof line ? std::size_t(n) : sizeof line - 1);
        out += '\n';
    };
    add(std::snprintf(line, sizeof line, "Frame %.1f ms (%.0f fps)", smoothed_seconds_ * 1000,
                      smoothed_seconds_ > 0 ? 1 / smoothed_seconds_ : 0.0));
    // Shown beside the smoothed value because a median and a 99th percentile reveal single slow
    // frames that smoothing flattens.
    const FrameTimeFigures last_second = frame_times_.figures();
    add(std::snprintf(line, sizeof line, "Last second: %zu frames, median %.1f ms, 99th percentile %.1f ms",
                      last_second.frames, last_second.median_seconds * 1000, last_second.p99_seconds * 1000));
    add(std::snprintf(line, sizeof line, "Chunks drawn %zu of %zu, %zu draw calls, %zu k triangles", stats.chunks_drawn,
                      stats.chunks_resident, stats.draw_calls, stats.triangles / 1000));
    if (!world) {
        add(std::snprintf(line, sizeof line, "No voxel world"));
        return out;
    }
    add(std::snprintf(line, sizeof line, "View distance %d chunks%s", world->settings().view_distance,
                      stats.camera_inside_solid ? ", camera inside a voxel" : ""));
    engine::GameObject* m = engine::find_object(Brickwise::DebugPosition::kMarkerName);
    const Brickwise::DebugPosition* d = m ? m->get_component<Brickwise::DebugPosition>() : nullptr;
    // Until the marker exists the text ends after the general figures.
    if (!d) return out;
    add(std::snprintf(line, sizeof line, "DEBUG at (%.1f, %.1f, %.1f), chunk at (%.0f, %.0f, %.0f)", d->position.x,
                      d->position.y, d->position.z, d->chunkPosition.x, d->chunkPosition.y, d->chunkPosition.z));
    // `type` may be null, and "%s" must not get a null pointer; the object names below are guarded
    // in the same way.
    add(std::snprintf(line, sizeof line, "Voxel %d: px %d py %d pz %d, %s", d->voxelIndex, d->px, d->py, d->pz,
                      d->type ? d->type->name.c_str() : "none"));
    add(std::snprintf(line, sizeof line, "Opaque %d, light %d, torch light %d, water level %d", d->opaque,
                      d->voxelLight, d->torchLight, d->waterLevel));
    add(std::snprintf(line, sizeof line, "Chunk: above surface %s, populated %s, rendered %s, dirty %s, object %s",
                      yes_no(d->chunkAboveSurface), yes_no(d->chunkPopulated), yes_no(d->chunkRendered),
                      yes_no(d->chunkIsDirty), d->chunkObject ? d->chunkObject->name().c_str() : "none"));
    add(std::snprintf(line, sizeof line, "Placeholder %s, resistance left %d, model %s",
                      d->placeholder ? d->placeholder->game_object().name().c_str() : "none",
                      d->placeholder ? d->placeholder->resistancePointsLeft : 0,
                      d->modelInstance ? d->modelInstance->name().c_str() : "none"));
    // Removes the newline that `add` put after the last line.
    out.pop_back();
    return out;
}

}  // namespace brickyard
