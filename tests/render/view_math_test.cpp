#include "render/view_math.h"

#include <gtest/gtest.h>

namespace {

using engine::Vector3;

TEST(ViewMath, FrustumKeepsWhatTheCameraFaces) {
    // At the origin looking along +z (the engine's forward), 90 degrees, square.
    render::Frustum f(render::perspective(90, 1, 0.1f, 100) * render::view_matrix({0, 0, 0}, {0, 0, 1}, {0, 1, 0}));
    struct Case {
        const char* what;
        Vector3 min;
        bool inside;
    } cases[] = {
        {"ahead", {-8, -8, 20}, true},
        {"behind", {-8, -8, -40}, false},
        {"far off to the right", {60, -8, 20}, false},
        {"straddling the left edge", {-30, -8, 20}, true},
        {"past the far plane", {-8, -8, 120}, false},
        {"around the camera", {-8, -8, -8}, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(f.intersects_box(c.min, c.min + Vector3{16, 16, 16}), c.inside) << c.what;
}

TEST(ViewMath, RightIsPositiveXOnScreen) {
    render::Mat4 vp = render::perspective(90, 1, 0.1f, 100) * render::view_matrix({0, 0, 0}, {0, 0, 1}, {0, 1, 0});
    // A point ahead and to the engine's right (+x) lands right of the centre in clip space.
    float x = vp.m[0] * 5 + vp.m[8] * 10 + vp.m[12];
    float w = vp.m[3] * 5 + vp.m[11] * 10 + vp.m[15];
    EXPECT_GT(x / w, 0.0f);
    EXPECT_GT(w, 0.0f) << "in front of the camera";
}

}  // namespace
