// The sky behind the voxel world: a gradient from the horizon to the zenith, a sun (a pale
// moon at night) with its glow, slowly drifting clouds and, at night, stars. Drawn after the
// world's opaque pass at the far plane, so only pixels the world left empty are shaded. Its
// horizon colour is the world's fog colour, so distant land fades into the sky behind it.
// Main thread, context current.
#pragma once

#include <memory>

#include "platform/engine/math.h"
#include "render/gl_program.h"

namespace render {

struct SkyLook {
    engine::Color zenith{0.25f, 0.47f, 0.86f, 1};
    engine::Color horizon{0.74f, 0.85f, 0.97f, 1};
    engine::Color night_zenith{0.005f, 0.01f, 0.035f, 1};
    engine::Color night_horizon{0.035f, 0.05f, 0.10f, 1};
    engine::Vector3 sun_direction{0.35f, 0.42f, 0.84f};   // towards the sun, engine space
    float daylight = 1;        // 1 full day .. 0 night
    float cloud_height = 120;  // engine y of the cloud layer
    float cloud_speed = 2;     // units per second the clouds drift

    engine::Color zenith_colour() const;    // of this daylight
    engine::Color horizon_colour() const;
};

// The camera basis a fragment shader needs to turn gl_FragCoord into a view direction.
struct SkyView {
    engine::Vector3 position, forward, right, up;   // right and up scaled to the frustum's edges
    float width = 1, height = 1;
    float time = 0;                                  // seconds, drives the clouds
};

class SkyRenderer {
public:
    SkyRenderer();
    ~SkyRenderer();
    SkyRenderer(const SkyRenderer&) = delete;
    SkyRenderer& operator=(const SkyRenderer&) = delete;

    // Fills every pixel whose depth is still the far plane's; leaves depth as it was.
    void draw(const SkyLook& look, const SkyView& view);

private:
    std::unique_ptr<GlProgram> program_;
    unsigned vao_ = 0;
    unsigned clouds_ = 0;   // a tiling noise texture: two lookups a pixel are cheaper than noise
    int u_forward_ = -1, u_right_ = -1, u_up_ = -1, u_viewport_ = -1, u_zenith_ = -1, u_horizon_ = -1, u_sun_ = -1,
        u_glow_ = -1, u_daylight_ = -1, u_camera_ = -1, u_time_ = -1, u_cloud_height_ = -1, u_cloud_speed_ = -1,
        u_clouds_ = -1;
};

// The camera basis of a view for the sky: forward, and right and up reaching the frustum's
// edges at unit distance.
SkyView sky_view(engine::Vector3 position, engine::Vector3 forward, engine::Vector3 up, float vertical_fov_degrees,
                 int width, int height, float time);

}  // namespace render
