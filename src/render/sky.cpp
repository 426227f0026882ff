/*
 * Paints the sky with one full-screen triangle whose pixels each work out their own view
 * direction. sky_view turns a camera into a basis scaled to the field of view, SkyLook supplies
 * colours and daylight, and draw hands both to the shader, which layers gradient, sun, stars and
 * clouds. The clouds come from a noise texture computed once in the constructor. The triangle lies
 * on the far plane and writes no depth, so after the world is drawn it fills only the pixels
 * nothing has covered.
 */
#include "render/sky.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "render/gl_check.h"

namespace render {

using engine::Vector3;

namespace {

constexpr int kCloudSize = 128;   // texels of the tiling cloud texture

// The result has alpha 1 whatever the inputs hold. t is not clamped here, so the callers do that.
engine::Color mix(engine::Color a, engine::Color b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, 1};
}

// No vertex buffer is read: vertex numbers 0, 1 and 2 give (-1, -1), (3, -1) and (-1, 3), a
// triangle that contains the whole -1 to 1 square.
constexpr const char* kVertex = R"(#version 330 core
void main() {
    // One triangle over the whole screen, at the far plane.
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

// Per pixel only what software GL does quickly: products, a square root, two texture lookups
// for the clouds; pow() and hashed noise cost it several times more.
constexpr const char* kFragment = R"(#version 330 core
uniform vec3 u_view_forward;
uniform vec3 u_view_right;
uniform vec3 u_view_up;
uniform vec2 u_viewport;
uniform vec3 u_zenith;
uniform vec3 u_horizon;
uniform vec3 u_sun;
uniform vec3 u_glow;
uniform float u_daylight;
uniform vec3 u_camera;
uniform float u_time;
uniform float u_cloud_height;
uniform float u_cloud_speed;
uniform sampler2D u_clouds;
out vec4 frag;
void main() {
    vec2 ndc = gl_FragCoord.xy / u_viewport * 2.0 - 1.0;
    vec3 dir = normalize(u_view_forward + ndc.x * u_view_right + ndc.y * u_view_up);
    float h = clamp(dir.y, 0.0, 1.0);
    vec3 colour = mix(u_horizon, u_zenith, sqrt(h));
    // The air glows around the sun, most near the horizon; then the disc, about two degrees.
    float s = max(dot(dir, u_sun), 0.0);
    float s2 = s * s, s4 = s2 * s2, s8 = s4 * s4;
    colour += u_glow * (s8 * s2 * (0.45 - 0.25 * h));
    vec3 disc = mix(vec3(0.80, 0.83, 0.90), vec3(1.6, 1.5, 1.3), u_daylight);
    colour = mix(colour, disc, smoothstep(0.99925, 0.99945, s));
    if (u_daylight < 0.5 && dir.y > 0.0) {
        vec3 cell = floor(dir * 420.0);
        float star = fract(sin(dot(cell, vec3(12.9898, 78.233, 37.719))) * 43758.5453);
        colour += vec3(step(0.9986, star) * (1.0 - 2.0 * u_daylight) * smoothstep(0.0, 0.25, dir.y));
    }
    if (dir.y > 0.02 && u_camera.y < u_cloud_height) {
        // The cloud layer is a plane; the wind moves it along +x, a little along +z, and the
        // finer layer a little faster, so the shapes change as they drift.
        float t = (u_cloud_height - u_camera.y) / dir.y;
        vec2 p = u_camera.xz + dir.xz * t;
        vec2 wind = vec2(1.0, 0.35) * u_cloud_speed * u_time;
        float n = texture(u_clouds, (p + wind) / 512.0).r * 0.7 + texture(u_clouds, (p + wind * 1.6) / 160.0).r * 0.3;
        float cover = smoothstep(0.44, 0.64, n) * smoothstep(0.02, 0.22, dir.y);
        vec3 lit = mix(vec3(0.16, 0.18, 0.24), vec3(1.0), u_daylight);
        vec3 shade = mix(vec3(0.10, 0.11, 0.15), vec3(0.78, 0.81, 0.88), u_daylight);
        colour = mix(colour, mix(lit, shade, smoothstep(0.55, 0.8, n)), cover * 0.92);
    }
    frag = vec4(colour, 1.0);
}
)";

// Value noise of four octaves that tiles every kCloudSize texels, in 0..255.
std::vector<std::uint8_t> cloud_texels() {
    // The octaves share this table and read only its first period rows and columns, at most 32 by
    // 32 here; a period above 64 would index past a row.
    std::array<float, 64 * 64> lattice{};
    // A fixed seed gives the same clouds on each run. It must not be zero, because the shifts and
    // xors below would then yield zero for ever.
    std::uint32_t h = 0x9E3779B9u;
    for (float& v : lattice) {
        h ^= h << 13;
        h ^= h >> 17;
        h ^= h << 5;
        v = float(h & 0xFFFF) / 65535.0f;
    }
    auto value = [&](float x, float y, int period) {
        const int x0 = int(std::floor(x)), y0 = int(std::floor(y));
        float fx = x - float(x0), fy = y - float(y0);
        // This easing has zero slope at the lattice points, so cell borders do not show as
        // creases: 0.25 becomes 0.0625 * 2.5 = 0.15625.
        fx = fx * fx * (3 - 2 * fx);
        fy = fy * fy * (3 - 2 * fy);
        auto at = [&](int i, int j) {
            // Wrapping joins the far edge to the near one: with period 4, column 4 reads column 0.
            // Adding period before the second remainder keeps negative indices in range.
            i = ((i % period) + period) % period;
            j = ((j % period) + period) % period;
            return lattice[std::size_t(j * 64 + i)];
        };
        const float a = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * fx;
        const float b = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * fx;
        return a + (b - a) * fy;
    };
    std::vector<std::uint8_t> texels(std::size_t(kCloudSize * kCloudSize));
    for (int y = 0; y < kCloudSize; ++y)
        for (int x = 0; x < kCloudSize; ++x) {
            float sum = 0, weight = 0, amplitude = 0.5f;
            // Each octave has twice the cells and half the strength of the one before. The weights
            // 0.5, 0.25, 0.125 and 0.0625 add up to 0.9375, and dividing by that sum brings the
            // result back to 0..1.
            for (int octave = 0, period = 4; octave < 4; ++octave, period *= 2, amplitude *= 0.5f) {
                // The texture spans exactly period cells, which is what lets it tile: at period 4
                // a cell is 32 texels wide, at period 32 it is 4.
                const float scale = float(period) / float(kCloudSize);
                sum += amplitude * value(float(x) * scale, float(y) * scale, period);
                weight += amplitude;
            }
            texels[std::size_t(y * kCloudSize + x)] = std::uint8_t(std::clamp(sum / weight, 0.0f, 1.0f) * 255);
        }
    return texels;
}

}  // namespace

engine::Color SkyLook::zenith_colour() const { return mix(night_zenith, zenith, std::clamp(daylight, 0.0f, 1.0f)); }
engine::Color SkyLook::horizon_colour() const { return mix(night_horizon, horizon, std::clamp(daylight, 0.0f, 1.0f)); }

SkyView sky_view(Vector3 position, Vector3 forward, Vector3 up, float vertical_fov_degrees, int width, int height,
                 float time) {
    SkyView v;
    v.position = position;
    v.forward = forward.normalized();
    // The same basis as the view matrix: left-handed, up x forward points right.
    const Vector3 right = cross(up, v.forward).normalized();
    const Vector3 true_up = cross(v.forward, right);
    // Halves the angle and converts it to radians in one factor: 90 degrees gives a quarter of pi
    // and a half height of 1, so at 1280 x 720 right gets a length of about 1.78.
    const float half_height = std::tan(vertical_fov_degrees * 3.14159265f / 360.0f);
    const float aspect = height > 0 ? float(width) / float(height) : 1.0f;
    // With these lengths, forward + x * right + y * up reaches the screen's edges just where x or
    // y is -1 or 1, which is how the shader builds its direction.
    v.right = right * (half_height * aspect);
    v.up = true_up * half_height;
    // At least 1, because the shader divides by the viewport size.
    v.width = float(std::max(width, 1));
    v.height = float(std::max(height, 1));
    v.time = time;
    return v;
}

SkyRenderer::SkyRenderer() {
    program_ = std::make_unique<GlProgram>("sky", kVertex, kFragment);
    const GlProgram& p = *program_;
    u_forward_ = p.uniform("u_view_forward");
    u_right_ = p.uniform("u_view_right");
    u_up_ = p.uniform("u_view_up");
    u_viewport_ = p.uniform("u_viewport");
    u_zenith_ = p.uniform("u_zenith");
    u_horizon_ = p.uniform("u_horizon");
    u_sun_ = p.uniform("u_sun");
    u_glow_ = p.uniform("u_glow");
    u_daylight_ = p.uniform("u_daylight");
    u_camera_ = p.uniform("u_camera");
    u_time_ = p.uniform("u_time");
    u_cloud_height_ = p.uniform("u_cloud_height");
    u_cloud_speed_ = p.uniform("u_cloud_speed");
    u_clouds_ = p.uniform("u_clouds");
    // It holds no attributes, but a core profile context does not draw without a vertex array
    // bound.
    BY_GL(glGenVertexArrays(1, &vao_));

    const std::vector<std::uint8_t> texels = cloud_texels();
    BY_GL(glGenTextures(1, &clouds_));
    BY_GL(glBindTexture(GL_TEXTURE_2D, clouds_));
    BY_GL(glPixelStorei(GL_UNPACK_ALIGNMENT, 1));
    BY_GL(glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, kCloudSize, kCloudSize, 0, GL_RED, GL_UNSIGNED_BYTE, texels.data()));
    BY_GL(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR));
    BY_GL(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR));
    // Distance and wind carry the cloud coordinates far beyond 0..1, so the texture has to repeat;
    // clamping would smear its edge texels across the sky.
    BY_GL(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT));
    BY_GL(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT));
    BY_GL(glBindTexture(GL_TEXTURE_2D, 0));
}

SkyRenderer::~SkyRenderer() {
    glDeleteTextures(1, &clouds_);
    glDeleteVertexArrays(1, &vao_);
}

// Leaves glViewport alone: the shader divides gl_FragCoord by the view's size, so the viewport
// must start at (0, 0) and have that same size.
void SkyRenderer::draw(const SkyLook& look, const SkyView& view) {
    const float day = std::clamp(look.daylight, 0.0f, 1.0f);
    const engine::Color zenith = look.zenith_colour(), horizon = look.horizon_colour();
    const engine::Color glow = mix({0.05f, 0.06f, 0.09f, 1}, {1.0f, 0.86f, 0.62f, 1}, day);
    // The shader compares the dot product with fixed cosines to place the disc, which works only
    // if both directions have length 1.
    const Vector3 sun = look.sun_direction.normalized();
    BY_GL(glUseProgram(program_->id()));
    BY_GL(glUniform3f(u_forward_, view.forward.x, view.forward.y, view.forward.z));
    BY_GL(glUniform3f(u_right_, view.right.x, view.right.y, view.right.z));
    BY_GL(glUniform3f(u_up_, view.up.x, view.up.y, view.up.z));
    BY_GL(glUniform2f(u_viewport_, view.width, view.height));
    BY_GL(glUniform3f(u_zenith_, zenith.r, zenith.g, zenith.b));
    BY_GL(glUniform3f(u_horizon_, horizon.r, horizon.g, horizon.b));
    BY_GL(glUniform3f(u_sun_, sun.x, sun.y, sun.z));
    BY_GL(glUniform3f(u_glow_, glow.r, glow.g, glow.b));
    BY_GL(glUniform1f(u_daylight_, day));
    BY_GL(glUniform3f(u_camera_, view.position.x, view.position.y, view.position.z));
    // Wrapped so the drift stays smooth in single precision over a long session.
    BY_GL(glUniform1f(u_time_, std::fmod(view.time, 36000.0f)));
    BY_GL(glUniform1f(u_cloud_height_, look.cloud_height));
    BY_GL(glUniform1f(u_cloud_speed_, look.cloud_speed));
    // A sampler takes the unit's number, not the texture's name, so this 2 must agree with
    // GL_TEXTURE2 below.
    BY_GL(glUniform1i(u_clouds_, 2));
    BY_GL(glActiveTexture(GL_TEXTURE2));
    BY_GL(glBindTexture(GL_TEXTURE_2D, clouds_));
    BY_GL(glEnable(GL_DEPTH_TEST));
    // The triangle's depth is exactly 1, the value a depth clear leaves by default; GL_LESS would
    // reject it there and no sky would show.
    BY_GL(glDepthFunc(GL_LEQUAL));
    BY_GL(glDepthMask(GL_FALSE));
    BY_GL(glDisable(GL_BLEND));
    BY_GL(glDisable(GL_CULL_FACE));
    BY_GL(glBindVertexArray(vao_));
    BY_GL(glDrawArrays(GL_TRIANGLES, 0, 3));
    BY_GL(glBindVertexArray(0));
    BY_GL(glBindTexture(GL_TEXTURE_2D, 0));
    // glBindTexture acts on the active unit, so code that binds without choosing one, such as
    // upload_rgba, works on unit 0 again.
    BY_GL(glActiveTexture(GL_TEXTURE0));
    // Only the depth comparison and mask are put back; depth testing stays on and blending stays
    // off for whatever is drawn next.
    BY_GL(glDepthFunc(GL_LESS));
    BY_GL(glDepthMask(GL_TRUE));
}

}  // namespace render
