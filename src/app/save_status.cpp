/*
 * Polls for a reason each frame and redraws only when it differs from the one last shown.
 */
#include "app/save_status.h"

#include "platform/world/voxel_world.h"

namespace {

// The settings store's reason first, else the live world's: either means progress is at risk.
std::string not_saved_reason() {
    std::string reason = engine::settings().not_saved_reason();
    if (!reason.empty()) return reason;
    const world::VoxelWorld* w = world::VoxelWorld::instance();
    return w ? w->store_error() : std::string();
}

}  // namespace

// Runs without comparing, because shown_ begins empty: with nothing wrong, update would see no
// change and leave the text object as the scene set it.
void SaveStatus::start() { show(not_saved_reason()); }

void SaveStatus::update() {
    std::string reason = not_saved_reason();
    if (reason != shown_) show(reason);
}

void SaveStatus::show(const std::string& reason) {
    // Remembered even without a text, so update does not call again every frame.
    shown_ = reason;
    if (!statusText) return;
    statusText->text = reason.empty() ? "" : "Progress will not be saved: " + reason;
    statusText->game_object().set_active(!reason.empty());
}

void SaveStatus::bind(engine::TypeBinder<SaveStatus>& b) { b.setting("statusText", &SaveStatus::statusText); }
