#include "platform/engine/render_events.h"

#include <vector>

#include "platform/game_local.h"

namespace engine {

namespace {

// Each game renders its own cameras (main thread), so each has its own subscribers.
struct BeginCameraHandlers {
    std::vector<std::weak_ptr<BeginCameraRenderingHandler>> handlers;
};

std::vector<std::weak_ptr<BeginCameraRenderingHandler>>& begin_camera_handlers() {
    return platform::game_local<BeginCameraHandlers>().handlers;
}

}  // namespace

std::shared_ptr<void> on_begin_camera_rendering(BeginCameraRenderingHandler handler) {
    auto owned = std::make_shared<BeginCameraRenderingHandler>(std::move(handler));
    begin_camera_handlers().push_back(owned);
    return owned;
}

void begin_camera_rendering(const RenderContext& context, const RenderCamera& camera) {
    auto& handlers = begin_camera_handlers();
    std::erase_if(handlers, [](const auto& w) { return w.expired(); });
    // By index: a handler may subscribe (it is called too) or drop a handle while they run.
    for (std::size_t i = 0; i < handlers.size(); ++i)
        if (auto h = handlers[i].lock()) (*h)(context, camera);
}

}  // namespace engine
