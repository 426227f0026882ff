/*
 * Points the player to nearby foes outside the view. Each frame late_update() walks the foes,
 * drops those too far away or in view, and gives each remaining one the next marker from a pool;
 * place_in_view() supplies the direction and edge_position() the spot on the border. A marker
 * belongs to no particular foe, so its name, position and visibility are set afresh each frame.
 * The pool grows on demand and keeps its markers for reuse.
 */
#include "voxel/demos/foe_markers.h"

#include <algorithm>
#include <cmath>
#include <typeindex>
#include <typeinfo>

#include "platform/engine/registry.h"
#include "platform/engine/scene.h"
#include "platform/engine/ui.h"
#include "platform/world/settings.h"
#include "platform/world/voxel_world.h"
#include "voxel/demos/foe_controller.h"

namespace BrickwiseDemos {

// Measures the point along the camera's own axes and divides by the half-width and half-height of
// the view at that depth. With a 90 degree field of view (tan_half 1) and aspect 2, a point 10
// ahead and 10 to the right gives x = 10 / 20 = 0.5, in view; 30 to the right gives 1.5, outside.
ViewPlace place_in_view(const world::CameraView& camera, float aspect, engine::Vector3 point) {
    const engine::Vector3 forward = camera.forward.normalized();
    const engine::Vector3 right = engine::cross(camera.up, forward).normalized();
    // Rebuilt from the other two axes, so it is at right angles to forward even when camera.up is
    // not.
    const engine::Vector3 up = engine::cross(forward, right);
    const engine::Vector3 v = point - camera.position;
    const float depth = engine::dot(v, forward);
    const float x = engine::dot(v, right), y = engine::dot(v, up);
    const float tan_half = std::tan(camera.vertical_fov_degrees * 0.5f * 3.14159265f / 180.0f);
    // Only points past the near plane are divided by depth; a negative depth would mirror the
    // point to the opposite side.
    if (depth > camera.near_plane) {
        const engine::Vector2 at{x / (depth * tan_half * aspect), y / (depth * tan_half)};
        if (std::abs(at.x) <= 1 && std::abs(at.y) <= 1) return {at, true};
        return {at, false};
    }
    // Behind the camera: the side it is on; straight behind reads as below.
    if (std::abs(x) < 1e-4f && std::abs(y) < 1e-4f) return {{0, -1}, false, true};
    return {{x, y}, false, true};
}

// Scales `towards` until its larger side, relative to the box, touches the border. With half =
// (890, 470), towards (1780, 470) has ratios 2 and 1, so s = 2 and the result is (890, 235). A
// zero direction gives the middle of the bottom edge.
engine::Vector2 edge_position(engine::Vector2 towards, engine::Vector2 half) {
    const float sx = std::abs(towards.x) / half.x, sy = std::abs(towards.y) / half.y;
    const float s = std::max(sx, sy);
    if (s <= 0) return {0, -half.y};
    return {towards.x / s, towards.y / s};
}

void FoeMarkers::bind(engine::TypeBinder<FoeMarkers>& b) {
    b.setting("markerTemplate", &FoeMarkers::markerTemplate)
        .setting("warnSeconds", &FoeMarkers::warnSeconds)
        .setting("foeReach", &FoeMarkers::foeReach)
        .setting("referenceResolution", &FoeMarkers::referenceResolution)
        .setting("margin", &FoeMarkers::margin);
}

// Builds markers until the pool reaches the index, so existing ones are reused before any new one
// is made.
engine::GameObject* FoeMarkers::marker_at(std::size_t index) {
    while (markers_.size() <= index) {
        engine::GameObject* made = engine::instantiate(markerTemplate, &game_object());
        // The engine has said why it could not be built; the foes then go unmarked.
        if (!made) return nullptr;
        markers_.emplace_back(made);
    }
    return markers_[index].get();
}

void FoeMarkers::late_update() {
    const world::VoxelWorld* w = world::VoxelWorld::instance();
    const std::optional<world::CameraView> camera = w ? w->camera() : std::nullopt;
    std::size_t shown = 0;
    if (camera) {
        const float speed = w->library().navigation_settings().agent_speed;
        // At speed 3 with the default settings this is 3 * 10 + 1 = 31.
        const float warn_distance = speed * warnSeconds + foeReach;
        // The aspect comes from the canvas the markers are laid out on, so that view and edge
        // positions agree; the camera's own is used when the reference height is not positive.
        const float aspect = referenceResolution.y > 0 ? referenceResolution.x / referenceResolution.y : camera->aspect;
        const engine::Vector2 half{referenceResolution.x / 2 - margin, referenceResolution.y / 2 - margin};
        // Returns false in every case, which keeps the search going past each foe instead of
        // ending at the first match.
        const auto mark = [&](engine::Component& c) {
            if (!c.is_active_and_enabled()) return false;
            const engine::Vector3 at = c.transform().position();
            if (engine::distance(at, camera->position) > warn_distance) return false;
            const ViewPlace place = place_in_view(*camera, aspect, at);
            if (place.in_view) return false;
            engine::GameObject* m = marker_at(shown);
            if (!m) return false;
            ++shown;
            m->set_name("Marker " + c.game_object().name());
            // A foe behind the camera is marked at the middle of the side it is on, the way to turn.
            const engine::Vector2 towards = place.behind ? engine::Vector2{place.at.x >= 0 ? half.x : -half.x, 0}
                                                         : engine::Vector2{place.at.x * half.x, place.at.y * half.y};
            if (auto* rect = m->get_component<engine::RectTransform>()) rect->anchoredPosition = edge_position(towards, half);
            m->set_active(true);
            return false;
        };
        // The search runs every frame over the whole scene: among the components of the foes'
        // registered type when the type is registered (every foe then carries it).
        if (!foe_type_) foe_type_ = engine::Registry::global().find(std::type_index(typeid(FoeController)));
        // The fallback compares exact types, which is enough because FoeController is final.
        if (foe_type_)
            engine::find_first_component(*foe_type_, mark);
        else
            engine::find_first_component([&](engine::Component& c) { return typeid(c) == typeid(FoeController) && mark(c); });
    }
    // Runs without a camera too: shown is then 0, so the whole pool is hidden.
    for (std::size_t i = shown; i < markers_.size(); ++i)
        if (engine::GameObject* m = markers_[i].get()) m->set_active(false);
}

}  // namespace BrickwiseDemos
