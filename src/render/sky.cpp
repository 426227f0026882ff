#include "render/sky.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>

#include "render/gl_check.h"

namespace render {

using engine::Vector3;

namespace {

engine::Color mix(engine::Color a, engine::Color b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, 1};
}

constexpr const char* kVertex = R"(#version 330 core
void main() {
    // One triangle over the whole screen, at the far plane.
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

std::string fragment_shader() {
    return "#version 330 core\n" + sky_glsl() + R"(
uniform vec3 u_camera;
uniform float u_time;
uniform float u_cloud_height;
uniform float u_cloud_speed;
out vec4 frag;
// A hash without sin(): software GL evaluates sin slowly, and the clouds take 12 a pixel.
float hash(vec2 p) {
    vec3 q = fract(vec3(p.xyx) * 0.1031);
    q += dot(q, q.yzx + 33.33);
    return fract((q.x + q.y) * q.z);
}
float noise(vec2 p) {
    vec2 i = floor(p), f = fract(p);
    f = f * f * (3.0 - 2.0 * f);
    return mix(mix(hash(i), hash(i + vec2(1.0, 0.0)), f.x), mix(hash(i + vec2(0.0, 1.0)), hash(i + vec2(1.0, 1.0)), f.x), f.y);
}
void main() {
    vec3 dir = view_direction();
    vec3 colour = sky_gradient(dir);
    // The disc: about two degrees across; the moon is pale and dimmer.
    vec3 disc = mix(vec3(0.80, 0.83, 0.90), vec3(1.6, 1.5, 1.3), u_daylight);
    colour = mix(colour, disc, smoothstep(0.99925, 0.99945, dot(dir, u_sun)));
    if (u_daylight < 0.5 && dir.y > 0.0) {
        vec3 cell = floor(dir * 420.0);
        float star = fract(sin(dot(cell, vec3(12.9898, 78.233, 37.719))) * 43758.5453);
        colour += vec3(step(0.9986, star) * clamp(1.0 - 2.0 * u_daylight, 0.0, 1.0) * smoothstep(0.0, 0.25, dir.y));
    }
    if (dir.y > 0.02 && u_camera.y < u_cloud_height) {
        // The cloud layer is a plane; the wind moves it along +x, a little along +z.
        float t = (u_cloud_height - u_camera.y) / dir.y;
        vec2 p = (u_camera.xz + dir.xz * t + vec2(1.0, 0.35) * u_cloud_speed * u_time) / 72.0;
        float n = (noise(p) * 0.5 + noise(p * 2.03) * 0.25 + noise(p * 4.07) * 0.125) / 0.875;
        float cover = smoothstep(0.5, 0.8, n) * smoothstep(0.02, 0.22, dir.y);
        vec3 lit = mix(vec3(0.16, 0.18, 0.24), vec3(1.0), u_daylight);
        vec3 shade = mix(vec3(0.10, 0.11, 0.15), vec3(0.78, 0.81, 0.88), u_daylight);
        colour = mix(colour, mix(lit, shade, smoothstep(0.6, 0.95, n)), cover * 0.92);
    }
    frag = vec4(colour, 1.0);
}
)";
}

}  // namespace

const std::string& sky_glsl() {
    static const std::string glsl = R"(
uniform vec3 u_view_forward;
uniform vec3 u_view_right;
uniform vec3 u_view_up;
uniform vec2 u_viewport;
uniform vec3 u_zenith;
uniform vec3 u_horizon;
uniform vec3 u_sun;
uniform float u_daylight;
vec3 view_direction() {
    vec2 ndc = gl_FragCoord.xy / u_viewport * 2.0 - 1.0;
    return normalize(u_view_forward + ndc.x * u_view_right + ndc.y * u_view_up);
}
vec3 sky_gradient(vec3 dir) {
    float h = clamp(dir.y, 0.0, 1.0);
    vec3 colour = mix(u_horizon, u_zenith, pow(h, 0.55));
    // The air glows around the sun, most near the horizon.
    float s = max(dot(dir, u_sun), 0.0);
    vec3 glow = mix(vec3(0.05, 0.06, 0.09), vec3(1.0, 0.86, 0.62), u_daylight);
    return colour + glow * pow(s, 10.0) * (0.45 - 0.25 * h);
}
)";
    return glsl;
}

SkyUniforms::SkyUniforms(const GlProgram& program)
    : forward_(program.uniform("u_view_forward")),
      right_(program.uniform("u_view_right")),
      up_(program.uniform("u_view_up")),
      viewport_(program.uniform("u_viewport")),
      zenith_(program.uniform("u_zenith")),
      horizon_(program.uniform("u_horizon")),
      sun_(program.uniform("u_sun")),
      daylight_(program.uniform("u_daylight")) {}

void SkyUniforms::set(const SkyLook& look, const SkyView& view) const {
    const float day = std::clamp(look.daylight, 0.0f, 1.0f);
    const engine::Color zenith = mix(look.night_zenith, look.zenith, day);
    const engine::Color horizon = mix(look.night_horizon, look.horizon, day);
    const Vector3 sun = look.sun_direction.normalized();
    BY_GL(glUniform3f(forward_, view.forward.x, view.forward.y, view.forward.z));
    BY_GL(glUniform3f(right_, view.right.x, view.right.y, view.right.z));
    BY_GL(glUniform3f(up_, view.up.x, view.up.y, view.up.z));
    BY_GL(glUniform2f(viewport_, view.width, view.height));
    BY_GL(glUniform3f(zenith_, zenith.r, zenith.g, zenith.b));
    BY_GL(glUniform3f(horizon_, horizon.r, horizon.g, horizon.b));
    BY_GL(glUniform3f(sun_, sun.x, sun.y, sun.z));
    BY_GL(glUniform1f(daylight_, day));
}

SkyView sky_view(Vector3 position, Vector3 forward, Vector3 up, float vertical_fov_degrees, int width, int height,
                 float time) {
    SkyView v;
    v.position = position;
    v.forward = forward.normalized();
    // The same basis as the view matrix: left-handed, up x forward points right.
    const Vector3 right = cross(up, v.forward).normalized();
    const Vector3 true_up = cross(v.forward, right);
    const float half_height = std::tan(vertical_fov_degrees * 3.14159265f / 360.0f);
    const float aspect = height > 0 ? float(width) / float(height) : 1.0f;
    v.right = right * (half_height * aspect);
    v.up = true_up * half_height;
    v.width = float(std::max(width, 1));
    v.height = float(std::max(height, 1));
    v.time = time;
    return v;
}

SkyRenderer::SkyRenderer() {
    program_ = std::make_unique<GlProgram>("sky", kVertex, fragment_shader().c_str());
    uniforms_ = std::make_unique<SkyUniforms>(*program_);
    u_camera_ = program_->uniform("u_camera");
    u_time_ = program_->uniform("u_time");
    u_cloud_height_ = program_->uniform("u_cloud_height");
    u_cloud_speed_ = program_->uniform("u_cloud_speed");
    BY_GL(glGenVertexArrays(1, &vao_));
}

SkyRenderer::~SkyRenderer() { glDeleteVertexArrays(1, &vao_); }

void SkyRenderer::draw(const SkyLook& look, const SkyView& view) {
    BY_GL(glUseProgram(program_->id()));
    uniforms_->set(look, view);
    BY_GL(glUniform3f(u_camera_, view.position.x, view.position.y, view.position.z));
    // Wrapped so the drift stays smooth in single precision over a long session.
    BY_GL(glUniform1f(u_time_, std::fmod(view.time, 36000.0f)));
    BY_GL(glUniform1f(u_cloud_height_, look.cloud_height));
    BY_GL(glUniform1f(u_cloud_speed_, look.cloud_speed));
    BY_GL(glEnable(GL_DEPTH_TEST));
    BY_GL(glDepthFunc(GL_LEQUAL));
    BY_GL(glDepthMask(GL_FALSE));
    BY_GL(glDisable(GL_BLEND));
    BY_GL(glDisable(GL_CULL_FACE));
    BY_GL(glBindVertexArray(vao_));
    BY_GL(glDrawArrays(GL_TRIANGLES, 0, 3));
    BY_GL(glBindVertexArray(0));
    BY_GL(glDepthFunc(GL_LESS));
    BY_GL(glDepthMask(GL_TRUE));
}

}  // namespace render
