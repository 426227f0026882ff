// The window's debug overlay (F3): frame time (smoothed, and the median and 99th percentile of
// the last second), what the world renderer drew, and the
// `Brickwise.DebugPosition` read-out of the voxel under the crosshair. While shown it keeps a
// read-out marker in the scene and moves it each frame onto the voxel the camera looks at.
// Main thread.
#pragma once

#include <string>

#include <cstddef>
#include <vector>

#include "main/frame_times.h"
#include "platform/engine/math.h"
#include "platform/engine/ref.h"
#include "render/ui_layout.h"
#include "voxel/debug/debug_position.h"

namespace world {
class VoxelWorld;
}

namespace brickyard {

// Where the overlay's panel of this size goes in a window of these pixels (origin bottom left):
// the first of a few places at the screen's sides (right, a fifth of the height down, first)
// that covers no text, button or icon of the frame; the first place when each covers something.
render::PixelRect place_overlay_panel(const render::UiFrame& frame, engine::Vector2 window, engine::Vector2 panel);

// What the world renderer drew in the frame.
struct DrawFigures {
    std::size_t chunks_drawn = 0, chunks_resident = 0, draw_calls = 0, triangles = 0;
    bool camera_inside_solid = false;
};

class DebugOverlay {
public:
    void toggle() { shown_ = !shown_; }
    void set_shown(bool shown) { shown_ = shown; }
    bool shown() const { return shown_; }

    // After the frame's step: moves the marker (making one when the scene has none) onto the
    // voxel under the crosshair, within reach of the camera.
    void place_marker(const world::VoxelWorld* world);
    // The marker's cube and, when the place holds a voxel, that voxel's cell: corners in engine
    // space, for the window to outline. Empty while the overlay is hidden.
    struct Box {
        engine::Vector3 min, max;
        bool voxel = false;
    };
    std::vector<Box> boxes(const world::VoxelWorld* world) const;
    // Every frame, shown or not, so the figures cover the last second when F3 shows them:
    // `seconds` is the frame's time, ending at `now` on the steady clock.
    void record_frame(double now, double seconds) { frame_times_.add(now, seconds); }
    // The overlay's lines for this frame; `frame_seconds` is the time since the last frame.
    std::string text(double frame_seconds, const DrawFigures& stats, const world::VoxelWorld* world);

private:
    Brickwise::DebugPosition* marker();

    bool shown_ = false;
    double smoothed_seconds_ = 0;
    FrameTimes frame_times_;
    engine::Ref<engine::GameObject> probe_;
};

}  // namespace brickyard
