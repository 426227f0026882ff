/*
 * Turns each box into twelve coloured line segments on the CPU and draws them all in one call. The
 * constructor builds the program, vertex array and buffer once, and draw() refills the buffer on
 * each call that has something to show. The vertex layout recorded in the constructor must match
 * Vertex, which draw() fills.
 */
#include "render/box_outline_renderer.h"

#include <epoxy/gl.h>

#include <cstddef>

#include "render/gl_check.h"
#include "render/view_math.h"

namespace render {

namespace {

// Scaling the shift by w makes it a constant 0.0005 in normalised depth after the perspective
// divide, whatever the distance.
constexpr const char* kVertex = R"(#version 330 core
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec4 a_color;
uniform mat4 u_view_proj;
out vec4 v_color;
void main() {
    gl_Position = u_view_proj * vec4(a_position, 1.0);
    // A little towards the camera, so edges lying on a voxel's faces are not hidden by them.
    gl_Position.z -= 0.0005 * gl_Position.w;
    v_color = a_color;
}
)";

constexpr const char* kFragment = R"(#version 330 core
in vec4 v_color;
out vec4 frag;
void main() { frag = v_color; }
)";

}  // namespace

BoxOutlineRenderer::BoxOutlineRenderer() {
    program_ = std::make_unique<GlProgram>("outline", kVertex, kFragment);
    u_view_proj_ = program_->uniform("u_view_proj");
    BY_GL(glGenVertexArrays(1, &vao_));
    BY_GL(glGenBuffers(1, &vbo_));
    BY_GL(glBindVertexArray(vao_));
    // The buffer must be bound before the attribute pointers are set, because each pointer call
    // records the current array buffer.
    BY_GL(glBindBuffer(GL_ARRAY_BUFFER, vbo_));
    auto at = [](std::size_t offset) { return reinterpret_cast<const void*>(offset); };
    BY_GL(glEnableVertexAttribArray(0));
    BY_GL(glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), at(offsetof(Vertex, x))));
    BY_GL(glEnableVertexAttribArray(1));
    BY_GL(glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(Vertex), at(offsetof(Vertex, r))));
    BY_GL(glBindVertexArray(0));
}

BoxOutlineRenderer::~BoxOutlineRenderer() {
    glDeleteBuffers(1, &vbo_);
    glDeleteVertexArrays(1, &vao_);
}

void BoxOutlineRenderer::draw(std::span<const OutlineBox> boxes, const engine::RenderCamera& camera, int width, int height) {
    // Returns before touching GL state; a zero height would also divide by zero in the aspect
    // ratio.
    if (boxes.empty() || width <= 0 || height <= 0) return;
    vertices_.clear();
    for (const OutlineBox& box : boxes) {
        const float x[2] = {box.min.x, box.max.x}, y[2] = {box.min.y, box.max.y}, z[2] = {box.min.z, box.max.z};
        auto corner = [&](int i) {
            const engine::Color& c = box.color;
            vertices_.push_back({x[i & 1], y[(i >> 1) & 1], z[(i >> 2) & 1], c.r, c.g, c.b, c.a});
        };
        // The twelve edges join corners that differ in one bit (x = bit 0, y = bit 1, z = bit 2).
        for (int i = 0; i < 8; ++i)
            for (int bit = 1; bit < 8; bit <<= 1)
                if (!(i & bit)) {
                    corner(i);
                    corner(i | bit);
                }
    }
    const Mat4 view_proj = perspective(camera.vertical_fov_degrees, float(width) / float(height), camera.near_plane, camera.far_plane) *
                           view_matrix(camera.position, camera.forward, camera.up);
    BY_GL(glViewport(0, 0, width, height));
    BY_GL(glUseProgram(program_->id()));
    BY_GL(glUniformMatrix4fv(u_view_proj_, 1, GL_FALSE, view_proj.m.data()));
    BY_GL(glBindVertexArray(vao_));
    // The vertex array does not hold the array buffer binding, so glBufferData needs it set here.
    BY_GL(glBindBuffer(GL_ARRAY_BUFFER, vbo_));
    BY_GL(glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices_.size() * sizeof(Vertex)), vertices_.data(), GL_STREAM_DRAW));
    BY_GL(glEnable(GL_DEPTH_TEST));
    BY_GL(glDepthFunc(GL_LEQUAL));
    BY_GL(glDepthMask(GL_FALSE));
    BY_GL(glEnable(GL_BLEND));
    BY_GL(glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA));
    BY_GL(glDrawArrays(GL_LINES, 0, GLsizei(vertices_.size())));
    // Depth clears obey this mask, so leaving it off would stop a later clear from working.
    BY_GL(glDepthMask(GL_TRUE));
    BY_GL(glDepthFunc(GL_LESS));
    BY_GL(glDisable(GL_DEPTH_TEST));
    BY_GL(glBindVertexArray(0));
}

}  // namespace render
