// The few matrix operations the world renderer needs: column-major 4 x 4 for GL, a view from
// the engine's left-handed camera basis (+z forward), a perspective, and frustum planes.
#pragma once

#include <array>

#include "platform/engine/math.h"

namespace render {

struct Mat4 {
    std::array<float, 16> m{};   // column-major: m[column * 4 + row]
    static Mat4 identity();
    friend Mat4 operator*(const Mat4& a, const Mat4& b);
};

// Engine world space to GL view space: the camera looks down -z there, so +z forward flips.
Mat4 view_matrix(engine::Vector3 eye, engine::Vector3 forward, engine::Vector3 up);
Mat4 perspective(float vertical_fov_degrees, float aspect, float near_plane, float far_plane);

// The six planes (a, b, c, d), inside where a x + b y + c z + d >= 0, of a view-projection.
struct Frustum {
    std::array<std::array<float, 4>, 6> planes{};
    explicit Frustum(const Mat4& view_projection);
    // Whether any part of the box [min, max] may be inside.
    bool intersects_box(engine::Vector3 min, engine::Vector3 max) const;
};

}  // namespace render
