// The render pipeline's camera events: the window raises begin-camera just before it draws the
// world from a camera, so per-camera work (a light manager's anchor check) runs ahead of every
// camera render. Headless runs draw nothing and raise nothing. Called on the main thread.
#pragma once

#include <functional>
#include <memory>

#include "platform/engine/math.h"

namespace engine {

// What is being drawn this time: the frame and the size of the target in pixels.
struct RenderContext {
    long frame = 0;
    int width = 0, height = 0;
};

// The camera that begins rendering, in engine world space.
struct RenderCamera {
    Vector3 position;
    Vector3 forward{0, 0, 1};
    Vector3 up{0, 1, 0};
    float vertical_fov_degrees = 60;
    float aspect = 16.0f / 9.0f;
    float near_plane = 0.1f, far_plane = 500;
};

using BeginCameraRenderingHandler = std::function<void(const RenderContext&, const RenderCamera&)>;

// Subscribes a handler; the subscription ends when the returned handle is dropped. Handlers
// run in subscription order; one may drop its own or another's handle while they run.
std::shared_ptr<void> on_begin_camera_rendering(BeginCameraRenderingHandler handler);

// Raised by the render path before it draws from `camera`.
void begin_camera_rendering(const RenderContext& context, const RenderCamera& camera);

}  // namespace engine
