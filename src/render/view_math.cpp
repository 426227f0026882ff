/*
 * Builds column-major view and projection matrices and tests boxes against the planes cut from
 * their product. The product is perspective times view, in that order, since the frustum planes
 * are only right for a matrix that takes world points straight to clip space.
 */
#include "render/view_math.h"

#include <cmath>

namespace render {

using engine::Vector3;

Mat4 Mat4::identity() {
    Mat4 r;
    r.m[0] = r.m[5] = r.m[10] = r.m[15] = 1;
    return r;
}

Mat4 operator*(const Mat4& a, const Mat4& b) {
    Mat4 r;
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row) {
            float s = 0;
            for (int k = 0; k < 4; ++k) s += a.m[k * 4 + row] * b.m[c * 4 + k];
            r.m[c * 4 + row] = s;
        }
    return r;
}

// Forward and up need not be perpendicular, since u is rebuilt from f and r, but they must not be
// parallel: their cross product would be zero.
Mat4 view_matrix(Vector3 eye, Vector3 forward, Vector3 up) {
    Vector3 f = forward.normalized();
    Vector3 r = cross(up, f).normalized();   // left-handed: up x forward points right
    Vector3 u = cross(f, r);
    Mat4 v = Mat4::identity();
    const Vector3 rows[3] = {r, u, -f};
    for (int i = 0; i < 3; ++i) {
        v.m[0 * 4 + i] = rows[i].x;
        v.m[1 * 4 + i] = rows[i].y;
        v.m[2 * 4 + i] = rows[i].z;
        v.m[3 * 4 + i] = -dot(rows[i], eye);
    }
    return v;
}

Mat4 perspective(float fov_degrees, float aspect, float n, float f) {
    // The tangent takes half the angle in radians: 90 degrees gives t = 1.
    float t = 1.0f / std::tan(fov_degrees * 3.14159265f / 360.0f);
    Mat4 p;
    p.m[0] = t / aspect;
    p.m[5] = t;
    p.m[10] = (f + n) / (n - f);
    p.m[11] = -1;
    p.m[14] = 2 * f * n / (n - f);
    return p;
}

Frustum::Frustum(const Mat4& vp) {
    auto row = [&](int r) { return std::array<float, 4>{vp.m[r], vp.m[4 + r], vp.m[8 + r], vp.m[12 + r]}; };
    auto w = row(3);
    for (int axis = 0; axis < 3; ++axis) {
        auto a = row(axis);
        for (int k = 0; k < 4; ++k) {
            // Clip space keeps -w <= x <= w, so the w row plus or minus an axis row gives two
            // planes. They stay unnormalized, as only the sign is tested.
            planes[axis * 2][k] = w[k] + a[k];
            planes[axis * 2 + 1][k] = w[k] - a[k];
        }
    }
}

bool Frustum::intersects_box(Vector3 min, Vector3 max) const {
    for (const auto& p : planes) {
        // The box corner furthest along the plane's normal.
        float x = p[0] >= 0 ? max.x : min.x, y = p[1] >= 0 ? max.y : min.y, z = p[2] >= 0 ? max.z : min.z;
        if (p[0] * x + p[1] * y + p[2] * z + p[3] < 0) return false;
    }
    return true;
}

}  // namespace render
