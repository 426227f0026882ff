// Feeds the voxel world's shaders up to 32 point lights each frame through three global shader
// properties. Every registered BrickwiseLight sits in one shared list, sorted nearest first
// from the world's anchor; the sort runs only when the list changed or the anchor moved into
// another 8-unit cell. Late in each frame the list is walked: lights behind the camera that
// cannot reach it, or without effective intensity, are culled, colours are scaled by the
// intensity, the arrays are padded with filler entries and published.
//
//   _BWPointLightPosition  32 x (x, y, z, effective range)
//   _BWPointLightColor     32 x (r * E, g * E, b * E, a), E = multiplier x intensity
//   _BWPointLightCount     always 32: entries past the real lights are fillers, far away
//
// Main thread only; the shared list has no lock. The per-frame work allocates nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/math.h"
#include "platform/engine/ref.h"
#include "platform/engine/registry.h"
#include "platform/engine/render_events.h"
#include "platform/engine/shader_globals.h"
#include "platform/game_local.h"
#include "voxel/lighting/brickwise_light.h"

namespace world {
class VoxelWorld;
}

namespace Brickwise::GPULighting {

class BrickwiseLightManager : public engine::Component {
public:
    static constexpr int MAX_LIGHTS = 32;
    // The filler entry: as far as a float goes, range 1, no colour.
    static constexpr engine::Vector4 kFillerPosition{3.4028235e38f, 3.4028235e38f, 3.4028235e38f, 1.0f};
    static constexpr engine::Vector4 kFillerColor{0, 0, 0, 0};

    // The class-wide fields, one set per game, with their first values (platform/game_local.h).
    struct ClassWide {
        // Shared by every manager of the game.
        std::vector<engine::Ref<BrickwiseLight>> lights;
        bool shouldSortLights = false;
    };
    static std::vector<engine::Ref<BrickwiseLight>>& lights() { return platform::game_local<ClassWide>().lights; }
    static bool& shouldSortLights() { return platform::game_local<ClassWide>().shouldSortLights; }

    // The property identifiers of the three globals, looked up once from their names.
    struct ShaderParams {
        static int GlobalLightPositionsArray();
        static int GlobalLightColorsArray();
        static int GlobalLightCount();
    };

    int lastX = 0, lastY = 0, lastZ = 0;    // anchor cell of the last check
    engine::Vector3 camPos;                 // anchor position of the last check
    std::vector<engine::Vector4> lightPosBuffer;
    std::vector<engine::Vector4> lightColorBuffer;
    world::VoxelWorld* env = nullptr;       // the world taken at start (read through world())

    // A non-virtual light without an engine point light is refused with a warning; a light
    // already in the list stays once.
    static void RegisterLight(BrickwiseLight* light);
    static void UnregisterLight(BrickwiseLight* light);

    void OnBeginCameraRendering(const engine::RenderContext& context, const engine::RenderCamera& camera);
    // Records the anchor and flags a sort when it entered another 8-unit cell.
    void CheckAnchorPosition();
    void UpdateLights();
    // -1, 0 or 1: a nearer to camPos than b, as near, farther.
    int distanceComparer(const BrickwiseLight& a, const BrickwiseLight& b) const;

    static void bind(engine::TypeBinder<BrickwiseLightManager>& b);

protected:
    void on_enable() override;
    void on_disable() override;
    void start() override;
    void late_update() override;

private:
    struct SortKey {
        float distance;
        std::uint32_t index;
    };

    // The world taken at start, while it is still the live one (none once it is gone).
    world::VoxelWorld* world() const;
    void sort_lights();
    void publish();

    std::shared_ptr<void> begin_camera_subscription_;
    // Reused by every sort: they grow with the list and are never given back.
    std::vector<SortKey> sort_keys_;
    std::vector<engine::Ref<BrickwiseLight>> sorted_;
};

}  // namespace Brickwise::GPULighting
