/*
 * Expands each particle into four vertices that share its centre, and lets the vertex shader push
 * them apart along the camera's right and up so that the quad faces the viewer. The index buffer
 * is filled once for the largest number of particles, while the vertices are rebuilt and uploaded
 * for each draw. A draw that has something to show leaves depth testing off, depth writes on and
 * ordinary alpha blending set.
 */
#include "render/particle_renderer.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cstdint>

#include "render/gl_check.h"
#include "render/view_math.h"

namespace render {

namespace {

// a_corner runs from -1 to 1, so half of a_size makes the quad a_size wide: size 2 puts corner (1,
// 1) one unit right and one unit up from the centre.
constexpr const char* kVertex = R"(#version 330 core
layout(location = 0) in vec3 a_center;
layout(location = 1) in vec2 a_corner;
layout(location = 2) in float a_size;
layout(location = 3) in vec4 a_color;
uniform mat4 u_view_proj;
uniform vec3 u_right;
uniform vec3 u_up;
out vec2 v_corner;
out vec4 v_color;
void main() {
    vec3 world = a_center + (u_right * a_corner.x + u_up * a_corner.y) * (0.5 * a_size);
    gl_Position = u_view_proj * vec4(world, 1.0);
    v_corner = a_corner;
    v_color = a_color;
}
)";

// The spot is full up to 0.35 of the way out and fades to nothing at 1, the circle that touches
// the quad's sides; the corners, about 1.41 away, are discarded.
constexpr const char* kFragment = R"(#version 330 core
in vec2 v_corner;
in vec4 v_color;
out vec4 frag;
void main() {
    float spot = 1.0 - smoothstep(0.35, 1.0, length(v_corner));
    if (spot <= 0.0) discard;
    frag = vec4(v_color.rgb, v_color.a * spot);
}
)";

}  // namespace

ParticleRenderer::ParticleRenderer() {
    program_ = std::make_unique<GlProgram>("particles", kVertex, kFragment);
    u_view_proj_ = program_->uniform("u_view_proj");
    u_right_ = program_->uniform("u_right");
    u_up_ = program_->uniform("u_up");

    std::vector<std::uint32_t> indices;
    indices.reserve(engine::ParticleSystem::kMaxParticles * 6);
    // Quad q joins vertices 4q to 4q + 3 into two triangles along a diagonal: q = 1 gives 4, 5, 6
    // and 4, 6, 7.
    for (std::uint32_t q = 0; q < engine::ParticleSystem::kMaxParticles; ++q)
        for (std::uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) indices.push_back(4 * q + i);
    BY_GL(glGenVertexArrays(1, &vao_));
    BY_GL(glGenBuffers(1, &vbo_));
    BY_GL(glGenBuffers(1, &ibo_));
    BY_GL(glBindVertexArray(vao_));
    // The vertex array remembers its element buffer, so this binding has to happen while vao_ is
    // bound; draw then gets the indices by binding vao_ alone.
    BY_GL(glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_));
    BY_GL(glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * sizeof(std::uint32_t)), indices.data(), GL_STATIC_DRAW));
    BY_GL(glBindBuffer(GL_ARRAY_BUFFER, vbo_));
    constexpr GLsizei stride = sizeof(Vertex);
    // With a buffer bound, GL reads the pointer argument as a byte offset into it.
    auto at = [](std::size_t offset) { return reinterpret_cast<const void*>(offset); };
    BY_GL(glEnableVertexAttribArray(0));
    // The attribute numbers match the shader's layout locations. Each call also records the buffer
    // bound at that moment, so vbo_ must be bound before it.
    BY_GL(glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, at(offsetof(Vertex, x))));
    BY_GL(glEnableVertexAttribArray(1));
    BY_GL(glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, at(offsetof(Vertex, cx))));
    BY_GL(glEnableVertexAttribArray(2));
    BY_GL(glVertexAttribPointer(2, 1, GL_FLOAT, GL_FALSE, stride, at(offsetof(Vertex, size))));
    BY_GL(glEnableVertexAttribArray(3));
    BY_GL(glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride, at(offsetof(Vertex, r))));
    BY_GL(glBindVertexArray(0));
}

ParticleRenderer::~ParticleRenderer() {
    glDeleteBuffers(1, &vbo_);
    glDeleteBuffers(1, &ibo_);
    glDeleteVertexArrays(1, &vao_);
}

std::size_t ParticleRenderer::draw(std::span<const engine::Particle> particles, const engine::RenderCamera& camera, int width,
                                   int height) {
    if (particles.empty() || width <= 0 || height <= 0) return 0;
    // The index buffer covers no more than this many quads; particles past the cap are left out of
    // the drawing and of the returned count.
    const std::size_t count = std::min(particles.size(), engine::ParticleSystem::kMaxParticles);
    // Clearing keeps the capacity, so later frames of the same size need no new allocation.
    vertices_.clear();
    static constexpr float kCorners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (std::size_t i = 0; i < count; ++i) {
        const engine::Particle& p = particles[i];
        for (const auto& c : kCorners)
            vertices_.push_back({p.position.x, p.position.y, p.position.z, c[0], c[1], p.size, p.color.r, p.color.g, p.color.b, p.color.a});
    }
    const engine::Vector3 forward = camera.forward.normalized();
    // up is rebuilt from forward and right, so the quad stays square to the view even when
    // camera.up is tilted towards forward.
    const engine::Vector3 right = engine::cross(camera.up, forward).normalized();
    const engine::Vector3 up = engine::cross(forward, right);
    const Mat4 view_proj = perspective(camera.vertical_fov_degrees, float(width) / float(height), camera.near_plane, camera.far_plane) *
                           view_matrix(camera.position, forward, camera.up);

    BY_GL(glViewport(0, 0, width, height));
    BY_GL(glUseProgram(program_->id()));
    BY_GL(glUniformMatrix4fv(u_view_proj_, 1, GL_FALSE, view_proj.m.data()));
    BY_GL(glUniform3f(u_right_, right.x, right.y, right.z));
    BY_GL(glUniform3f(u_up_, up.x, up.y, up.z));
    BY_GL(glBindVertexArray(vao_));
    BY_GL(glBindBuffer(GL_ARRAY_BUFFER, vbo_));
    // Replaces the whole store, so the driver need not wait for an earlier draw that still reads
    // the old one.
    BY_GL(glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices_.size() * sizeof(Vertex)), vertices_.data(), GL_STREAM_DRAW));
    BY_GL(glEnable(GL_DEPTH_TEST));
    BY_GL(glDepthFunc(GL_LESS));
    // With depth writes on, the faint rim of a near spot would cut out particles behind it that
    // are drawn later.
    BY_GL(glDepthMask(GL_FALSE));
    BY_GL(glDisable(GL_CULL_FACE));
    BY_GL(glEnable(GL_BLEND));
    // Additive: overlapping sparks glow brighter, and the order they are drawn in does not matter.
    BY_GL(glBlendFunc(GL_SRC_ALPHA, GL_ONE));
    BY_GL(glDrawElements(GL_TRIANGLES, GLsizei(count * 6), GL_UNSIGNED_INT, nullptr));
    // The depth mask also governs glClear, so leaving it off would keep a later depth clear from
    // working.
    BY_GL(glDepthMask(GL_TRUE));
    BY_GL(glDisable(GL_DEPTH_TEST));
    BY_GL(glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA));
    BY_GL(glBindVertexArray(0));
    return count;
}

}  // namespace render
