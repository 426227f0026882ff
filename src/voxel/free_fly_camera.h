// A camera flown with the keyboard and mouse: W A S D move, Space and E rise, Q and C sink,
// left shift is faster; moving the mouse with a button held turns it. It is the voxel world's
// camera (CameraView) while it is enabled. Called on the main thread.
#pragma once

#include "platform/engine/component.h"
#include "platform/engine/registry.h"

class FreeFlyCamera : public engine::Component {
public:
    float speed = 12;             // units per second
    float fast_factor = 4;
    float degrees_per_pixel = 0.2f;
    float vertical_fov_degrees = 60;
    float near_plane = 0.1f;
    float far_plane = 500;

    static void bind(engine::TypeBinder<FreeFlyCamera>& b);

protected:
    void update() override;
    void late_update() override;
    void on_disable() override;
};
