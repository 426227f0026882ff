/*
 * Keeps a shared list of lights ordered by distance and turns it every frame into two fixed-size
 * arrays for the shaders. Registering, unregistering and the camera callback only raise a shared
 * flag; late_update answers it with one sort, however many changes came before. UpdateLights then
 * walks the list in order and stops when the arrays are full, so the sort must come first for near
 * lights to win the slots. Distances are measured from camPos, the anchor recorded by the last
 * camera callback, while culling uses the world's camera.
 */
#include "voxel/lighting/brickwise_light_manager.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "platform/engine/log.h"
#include "platform/engine/scene.h"
#include "platform/world/settings.h"
#include "platform/world/voxel_world.h"

namespace Brickwise::GPULighting {

namespace {

// floor(v) >> 3: the 8-unit cell of a coordinate, negative ones in the lower cell. Values past
// the int range (or not numbers) are held at its ends instead of overflowing the conversion.
int anchor_cell(float v) {
    // A double holds every int exactly, so the comparisons with the int limits below are exact,
    // which they would not be in float. Examples: 7.9 gives cell 0, 8 gives cell 1, and -0.5
    // floors to -1 and gives cell -1.
    double f = std::floor(static_cast<double>(v));
    // Written as a negated test so that NaN enters the branch too; it ends up in cell 0.
    if (!(f > std::numeric_limits<int>::min())) f = std::isnan(f) ? 0 : std::numeric_limits<int>::min();
    if (f > std::numeric_limits<int>::max()) f = std::numeric_limits<int>::max();
    return static_cast<int>(f) >> 3;
}

// Squared distances sort in the same order as distances and need no square root.
float squared_distance(engine::Vector3 a, engine::Vector3 b) {
    engine::Vector3 d = a - b;
    return engine::dot(d, d);
}

float at_least_zero(float v) { return v >= 0 ? v : 0; }   // NaN fails the test too

std::string number_text(float v) { return std::isnan(v) ? "not a number" : std::to_string(v); }

}  // namespace

int BrickwiseLightManager::ShaderParams::GlobalLightPositionsArray() {
    static const int id = engine::shader_property_id("_BWPointLightPosition");
    return id;
}
int BrickwiseLightManager::ShaderParams::GlobalLightColorsArray() {
    static const int id = engine::shader_property_id("_BWPointLightColor");
    return id;
}
int BrickwiseLightManager::ShaderParams::GlobalLightCount() {
    static const int id = engine::shader_property_id("_BWPointLightCount");
    return id;
}

void BrickwiseLightManager::bind(engine::TypeBinder<BrickwiseLightManager>&) {}

void BrickwiseLightManager::RegisterLight(BrickwiseLight* light) {
    if (!light) return;
    const std::string& name = light->game_object().name();
    if (!light->virtualLight) {
        engine::Light* engine_light = light->pointLight.get();
        if (!engine_light) {
            engine::log_warning("There's no Light component attached to the GameObject '" + name +
                                    "'. Fix it or enable the 'Virtual Light' option.",
                                &light->game_object());
            return;
        }
        if (engine_light->type != engine::LightType::Point) {
            engine::log_warning("Only point lights are supported by the Brickwise Light component in GameObject '" + name +
                                    "'. Change the light type or remove the Brickwise Light component.",
                                &light->game_object());
            return;
        }
    }
    // A range that is not a number of 0 or more would light nothing, or light with a garbage
    // reach: it is registered (a later edit may mend it) but culled until then.
    float range = light->virtualLight ? light->lightRange : light->pointLight->range;
    // This only warns. UpdateLights tests the range again each frame, so a mended range takes
    // effect without registering again. The negated comparison catches NaN as well as negative
    // numbers, and isfinite catches infinity.
    if (!(range >= 0) || !std::isfinite(range)) {
        const std::string scene = engine::active_scene_name();
        engine::log_warning("The Brickwise Light in GameObject '" + light->game_object().path() + "'" +
                                (scene.empty() ? "" : " of scene '" + scene + "'") + " has an invalid range (" + number_text(range) +
                                "); it gives no light until its range is a number of 0 or more.",
                            &light->game_object());
    }
    std::vector<engine::Ref<BrickwiseLight>>& shared = lights();
    for (const auto& known : shared)
        if (known.get() == light) return;
    // The new light goes to the end of the list whatever its distance; the flag has the next
    // late_update move it into place.
    shared.emplace_back(light);
    shouldSortLights() = true;
}

void BrickwiseLightManager::UnregisterLight(BrickwiseLight* light) {
    if (!light) return;
    std::vector<engine::Ref<BrickwiseLight>>& shared = lights();
    auto it = std::find_if(shared.begin(), shared.end(), [light](const auto& known) { return known.get() == light; });
    // A light that RegisterLight refused is not in the list, so unregistering it does nothing.
    if (it == shared.end()) return;
    shared.erase(it);
    shouldSortLights() = true;
}

void BrickwiseLightManager::on_enable() {
    if (lightPosBuffer.size() < MAX_LIGHTS) lightPosBuffer.assign(MAX_LIGHTS, engine::Vector4{});
    if (lightColorBuffer.size() < MAX_LIGHTS) lightColorBuffer.assign(MAX_LIGHTS, engine::Vector4{});
    shouldSortLights() = true;
    // The callback holds a bare `this`, so the subscription must not outlive the component;
    // on_disable drops the handle.
    begin_camera_subscription_ = engine::on_begin_camera_rendering(
        [this](const engine::RenderContext& context, const engine::RenderCamera& camera) { OnBeginCameraRendering(context, camera); });
}

void BrickwiseLightManager::on_disable() { begin_camera_subscription_.reset(); }

// The manager stays only when the world wants bright point lights and does not use native ones.
// With no world at this moment it also stays, but env remains null and UpdateLights sends fillers
// only.
void BrickwiseLightManager::start() {
    env = world::VoxelWorld::instance();
    if (!env) return;
    const world::WorldSettings& s = env->settings();
    if (s.bright_point_lights && !s.native_lights) return;
    // Off at once (no late work this frame), gone at the end of it.
    set_enabled(false);
    engine::destroy(this);
}

void BrickwiseLightManager::late_update() {
    if (shouldSortLights()) {
        shouldSortLights() = false;
        sort_lights();
    }
    // Runs even when the order is unchanged, because lights may have moved, changed colour or been
    // switched off since the last frame.
    UpdateLights();
}

// env may point to a world that is gone, so it is compared with the live instance before anything
// reads through it.
world::VoxelWorld* BrickwiseLightManager::world() const {
    return env && env == world::VoxelWorld::instance() ? env : nullptr;
}

void BrickwiseLightManager::OnBeginCameraRendering(const engine::RenderContext&, const engine::RenderCamera&) {
    CheckAnchorPosition();
}

void BrickwiseLightManager::CheckAnchorPosition() {
    world::VoxelWorld* w = world();
    if (!w) return;
    // Recorded even when the cell is the same, so a sort caused by a list change still uses a
    // recent position.
    camPos = w->anchor_engine_position();
    int x = anchor_cell(camPos.x), y = anchor_cell(camPos.y), z = anchor_cell(camPos.z);
    // Moving x from 1 to 7 stays in cell 0 and returns here; going on to 8.1 enters cell 1 and
    // asks for a sort. The cells start at 0, so a first check there raises no flag, but on_enable
    // already has.
    if (x == lastX && y == lastY && z == lastZ) return;
    lastX = x;
    lastY = y;
    lastZ = z;
    shouldSortLights() = true;
}

// When a distance is not a number both tests fail and the answer is 0, while sort_lights puts such
// a light last.
int BrickwiseLightManager::distanceComparer(const BrickwiseLight& a, const BrickwiseLight& b) const {
    float da = squared_distance(camPos, a.transform().position());
    float db = squared_distance(camPos, b.transform().position());
    if (da < db) return -1;
    if (da > db) return 1;
    return 0;
}

// The order of distanceComparer, with each distance worked out once per light rather than
// once per comparison. Destroyed lights and distances that are not numbers go last, which
// keeps the order strict (a NaN in a comparison sort is undefined behaviour).
void BrickwiseLightManager::sort_lights() {
    std::vector<engine::Ref<BrickwiseLight>>& shared = lights();
    sort_keys_.clear();
    for (std::size_t i = 0; i < shared.size(); ++i) {
        const BrickwiseLight* light = shared[i].get();
        float d = light ? squared_distance(camPos, light->transform().position()) : std::numeric_limits<float>::infinity();
        if (std::isnan(d)) d = std::numeric_limits<float>::infinity();
        sort_keys_.push_back({d, static_cast<std::uint32_t>(i)});
    }
    // Lights at equal distances may come out in either order. Distances 9, 1 and 4 leave the
    // indices as 1, 2, 0.
    std::sort(sort_keys_.begin(), sort_keys_.end(), [](const SortKey& a, const SortKey& b) { return a.distance < b.distance; });
    sorted_.clear();
    // Each index occurs once, so each reference is moved out just once. After the swap sorted_
    // holds the emptied list, which the next sort clears and fills again.
    for (const SortKey& key : sort_keys_) sorted_.push_back(std::move(shared[key.index]));
    shared.swap(sorted_);
}

void BrickwiseLightManager::UpdateLights() {
    if (lightPosBuffer.size() < MAX_LIGHTS) lightPosBuffer.assign(MAX_LIGHTS, engine::Vector4{});
    if (lightColorBuffer.size() < MAX_LIGHTS) lightColorBuffer.assign(MAX_LIGHTS, engine::Vector4{});
    int count = 0;
    // Without a world there are no light settings to scale by: only fillers go out.
    if (world::VoxelWorld* w = world()) {
        const world::WorldSettings& s = w->settings();
        const float scattering = at_least_zero(s.lightScattering);
        const float multiplier = at_least_zero(s.lightIntensityMultiplier);
        const auto& camera = w->camera();
        // With no camera set on the world, nothing is culled by position.
        const bool cull = camera.has_value();
        const engine::Vector3 c = cull ? camera->position : engine::Vector3{};
        const engine::Vector3 f = cull ? camera->forward : engine::Vector3{};

        std::vector<engine::Ref<BrickwiseLight>>& shared = lights();
        // The index advances only past an entry that stays; after an erase the next light has slid
        // into the same place.
        for (std::size_t i = 0; i < shared.size();) {
            BrickwiseLight* light = shared[i].get();
            if (!light) {
                shared.erase(shared.begin() + static_cast<std::ptrdiff_t>(i));
                continue;
            }
            ++i;
            // A disabled light keeps its place in the list but takes no slot.
            if (!light->is_active_and_enabled()) continue;
            engine::Color color;
            float intensity = 0, range = 0;
            if (light->virtualLight) {
                color = light->lightColor;
                intensity = light->lightIntensity;
                range = light->lightRange;
            } else {
                const engine::Light* engine_light = light->pointLight.get();
                // The engine light was there at registration but may have been removed since.
                if (!engine_light) continue;
                color = engine_light->color;
                intensity = engine_light->intensity;
                range = engine_light->range;
            }
            if (!(range >= 0) || !std::isfinite(range)) continue;
            const engine::Vector3 p = light->transform().position();
            // The small addend keeps the reach above 0 even when the scattering or the range is 0.
            const float reach = scattering * range + 0.0001f;
            if (cull) {
                const engine::Vector3 v = p - c;
                // Both conditions are needed: a light behind the camera can still light what is in
                // view. With the camera at the origin looking along +z and a reach of 5, a light
                // at z = -3 stays (9 is under 25) and one at z = -6 goes (36 is over 25). Lights
                // ahead are kept at any distance.
                if (engine::dot(f, v) < 0 && engine::dot(v, v) > reach * reach) continue;
            }
            const float e = multiplier * intensity;
            // Drops zero, negative and NaN strengths before they use up a slot.
            if (!(e > 0)) continue;
            lightPosBuffer[static_cast<std::size_t>(count)] = {p.x, p.y, p.z, reach};
            // Alpha is passed on unscaled. With multiplier 2 and intensity 1.5, e is 3 and a red
            // of 0.5 goes out as 1.5.
            lightColorBuffer[static_cast<std::size_t>(count)] = {color.r * e, color.g * e, color.b * e, color.a};
            // The list is nearest first, so the lights left out when the slots run out are the
            // farther ones.
            if (++count == MAX_LIGHTS) break;
        }
    }
    // Overwrites what earlier frames left in the unused slots: with 5 lights, slots 5 to 31 become
    // fillers.
    for (int k = count; k < MAX_LIGHTS; ++k) {
        lightPosBuffer[static_cast<std::size_t>(k)] = kFillerPosition;
        lightColorBuffer[static_cast<std::size_t>(k)] = kFillerColor;
    }
    publish();
}

void BrickwiseLightManager::publish() {
    engine::set_global_vector_array(ShaderParams::GlobalLightPositionsArray(), lightPosBuffer);
    engine::set_global_vector_array(ShaderParams::GlobalLightColorsArray(), lightColorBuffer);
    // The count is the array size and not the number of real lights, which is why each unused slot
    // needs a filler.
    engine::set_global_int(ShaderParams::GlobalLightCount(), MAX_LIGHTS);
}

}  // namespace Brickwise::GPULighting
