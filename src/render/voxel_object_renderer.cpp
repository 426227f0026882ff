/*
 * Draws small meshes and crack overlays against the depth the world has already written, so it
 * does not clear. Each draw() collects both lists afresh, has upload() turn a mesh into a vertex
 * buffer when it is new, drops buffers that went unused, then streams the cracks as one batch.
 * Buffers are cached by mesh address across frames; a weak pointer beside each tells a live mesh
 * from a new one at the same address.
 */
#include "render/voxel_object_renderer.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "render/gl_check.h"
#include "render/view_math.h"

namespace render {

namespace {

// The scale comes before the rotation, so it stretches along the object's own axes. rotate() holds
// for unit quaternions with w last.
constexpr const char* kMeshVertex = R"(#version 330 core
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_uvw;
layout(location = 2) in float a_shade;
layout(location = 3) in vec4 a_tint;
uniform mat4 u_view_proj;
uniform vec3 u_position;
uniform vec3 u_scale;
uniform vec4 u_rotation;
out vec3 v_uvw;
out float v_shade;
out vec4 v_tint;
vec3 rotate(vec4 q, vec3 v) { return v + 2.0 * cross(q.xyz, cross(q.xyz, v) + q.w * v); }
void main() {
    vec3 world = u_position + rotate(u_rotation, a_position * u_scale);
    gl_Position = u_view_proj * vec4(world, 1.0);
    v_uvw = a_uvw;
    v_shade = a_shade;
    v_tint = a_tint;
}
)";

// Texels below half alpha, tint included, are dropped and the rest written opaque, so objects need
// no blending or sorting by distance.
constexpr const char* kMeshFragment = R"(#version 330 core
in vec3 v_uvw;
in float v_shade;
in vec4 v_tint;
uniform sampler2DArray u_layers;
out vec4 frag;
void main() {
    vec4 texel = texture(u_layers, v_uvw) * v_tint;
    if (texel.a < 0.5) discard;
    frag = vec4(texel.rgb * v_shade, 1.0);
}
)";

// Cracks: dark zig-zag lines across each face of the voxel, one more line and more chips for
// each step of damage.
constexpr const char* kCrackVertex = R"(#version 330 core
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in float a_step;
uniform mat4 u_view_proj;
out vec2 v_uv;
flat out float v_step;
void main() {
    gl_Position = u_view_proj * vec4(a_position, 1.0);
    v_uv = a_uv;
    v_step = a_step;
}
)";

constexpr const char* kCrackFragment = R"(#version 330 core
in vec2 v_uv;
flat in float v_step;
out vec4 frag;
float hash(vec2 p) { return fract(sin(dot(p, vec2(12.9898, 78.233))) * 43758.5453); }
void main() {
    vec2 texel = floor(v_uv * 16.0) / 16.0;
    float dark = 0.0;
    for (int i = 0; i < 5; ++i) {
        if (float(i) >= v_step) break;
        float seed = float(i) * 1.7 + 0.3;
        float along = i % 2 == 0 ? texel.x : texel.y;
        float across = i % 2 == 0 ? texel.y : texel.x;
        float line = 0.5 + 0.35 * sin(along * 9.0 + seed * 5.0) * (0.4 + hash(vec2(seed, 1.0)));
        if (abs(across - line) < 0.045) dark = 1.0;
    }
    if (hash(texel * 31.0) < v_step * 0.05) dark = max(dark, 0.6);
    if (dark <= 0.0) discard;
    frag = vec4(0.05, 0.04, 0.03, 0.75 * dark);
}
)";

// Light level 15 gives 1 and each level below takes a fifth off, so 0 still gives about 0.035. The
// world's vertex shader uses the same curve.
float level(int l) { return std::pow(0.8f, float(15 - l)); }

}  // namespace

VoxelObjectRenderer::VoxelObjectRenderer() {
    mesh_program_ = std::make_unique<GlProgram>("voxel objects", kMeshVertex, kMeshFragment);
    u_view_proj_ = mesh_program_->uniform("u_view_proj");
    u_position_ = mesh_program_->uniform("u_position");
    u_scale_ = mesh_program_->uniform("u_scale");
    u_rotation_ = mesh_program_->uniform("u_rotation");
    u_layers_ = mesh_program_->uniform("u_layers");
    crack_program_ = std::make_unique<GlProgram>("cracks", kCrackVertex, kCrackFragment);
    c_view_proj_ = crack_program_->uniform("u_view_proj");
    BY_GL(glGenVertexArrays(1, &vao_));
    BY_GL(glGenVertexArrays(1, &crack_vao_));
    BY_GL(glGenBuffers(1, &crack_vbo_));
    BY_GL(glBindVertexArray(crack_vao_));
    // The attribute pointers below record the buffer bound at that moment, so this bind has to
    // come first.
    BY_GL(glBindBuffer(GL_ARRAY_BUFFER, crack_vbo_));
    constexpr GLsizei stride = 6 * sizeof(float);
    auto at = [](std::size_t floats) { return reinterpret_cast<const void*>(floats * sizeof(float)); };
    BY_GL(glEnableVertexAttribArray(0));
    BY_GL(glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, at(0)));
    BY_GL(glEnableVertexAttribArray(1));
    BY_GL(glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, at(3)));
    BY_GL(glEnableVertexAttribArray(2));
    BY_GL(glVertexAttribPointer(2, 1, GL_FLOAT, GL_FALSE, stride, at(5)));
    BY_GL(glBindVertexArray(0));
}

VoxelObjectRenderer::~VoxelObjectRenderer() {
    for (auto& [key, m] : meshes_) glDeleteBuffers(1, &m.vbo);
    glDeleteBuffers(1, &crack_vbo_);
    glDeleteVertexArrays(1, &crack_vao_);
    glDeleteVertexArrays(1, &vao_);
}

// Returns the mesh's buffer, filling it when the entry is new or its old mesh is gone. The mesh
// must not be null, and one changed in place is not uploaded again. The entry holds it weakly, so
// the cache keeps no mesh alive.
VoxelObjectRenderer::GpuMesh& VoxelObjectRenderer::upload(const std::shared_ptr<const world::Mesh>& mesh) {
    GpuMesh& gpu = meshes_[mesh.get()];
    // The same address may be a newer mesh after the old one was freed.
    if (gpu.vbo && gpu.mesh.lock() == mesh) return gpu;
    if (!gpu.vbo) BY_GL(glGenBuffers(1, &gpu.vbo));
    static constexpr float kFaceShade[6] = {1.0f, 0.55f, 0.8f, 0.8f, 0.7f, 0.7f};
    const std::vector<world::ChunkVertex> corners = mesh->faces.vertices();
    std::vector<Vertex> vertices;
    vertices.reserve(corners.size() / 4 * 6);
    for (std::size_t q = 0; q + 3 < corners.size(); q += 4) {
        for (std::size_t k : {0u, 1u, 2u, 0u, 2u, 3u}) {
            const world::ChunkVertex& c = corners[q + k];
            // Occlusion 0 to 3 maps to 0.45 to 1; a value of 1 gives 0.45 + 0.55 / 3, about 0.63.
            const float ao = 0.45f + 0.55f * float(c.ao) / 3.0f;
            // The light byte packs two levels and the brighter wins: 0xF0 gives max(1, 0.035) = 1.
            // The result is baked in until the mesh is uploaded again.
            const float light = std::max(level(c.light >> 4), level(c.light & 15));
            // Corners count in 1/256 of a voxel and texture coordinates in sixteenths: x = 384
            // lies 1.5 from the mesh's origin, u = 16 is the texture's full width.
            vertices.push_back({mesh->origin.x + c.x / 256.0f, mesh->origin.y + c.y / 256.0f, mesh->origin.z + c.z / 256.0f, c.u / 16.0f,
                                c.v / 16.0f, float(c.layer), kFaceShade[int(c.face)] * ao * light, c.tint.r, c.tint.g, c.tint.b, c.tint.a});
        }
    }
    BY_GL(glBindBuffer(GL_ARRAY_BUFFER, gpu.vbo));
    BY_GL(glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size() * sizeof(Vertex)), vertices.data(), GL_STATIC_DRAW));
    gpu.mesh = mesh;
    gpu.vertices = int(vertices.size());
    return gpu;
}

std::size_t VoxelObjectRenderer::draw(const world::VoxelWorld& world, const engine::RenderCamera& camera, int width, int height,
                                      unsigned texture_array) {
    // Counts calls, even those that draw nothing, as the clock for dropping meshes.
    ++frame_;
    world.collect_drawn_objects(objects_, cracks_);
    // Also keeps a zero height out of the aspect ratio. The clean-up of old meshes below is
    // skipped too and waits for a call that draws.
    if ((objects_.empty() && cracks_.empty()) || width <= 0 || height <= 0) return 0;
    const Mat4 view_proj = perspective(camera.vertical_fov_degrees, float(width) / float(height), camera.near_plane, camera.far_plane) *
                           view_matrix(camera.position, camera.forward.normalized(), camera.up);
    BY_GL(glViewport(0, 0, width, height));
    BY_GL(glEnable(GL_DEPTH_TEST));
    BY_GL(glDepthFunc(GL_LEQUAL));
    // Needed by the cracks: their opposite faces list corners in the same turn, so culling would
    // drop some visible ones.
    BY_GL(glDisable(GL_CULL_FACE));
    std::size_t drawn = 0;
    if (!objects_.empty() && texture_array) {
        BY_GL(glUseProgram(mesh_program_->id()));
        BY_GL(glUniformMatrix4fv(u_view_proj_, 1, GL_FALSE, view_proj.m.data()));
        BY_GL(glUniform1i(u_layers_, 0));
        BY_GL(glActiveTexture(GL_TEXTURE0));
        BY_GL(glBindTexture(GL_TEXTURE_2D_ARRAY, texture_array));
        BY_GL(glBindVertexArray(vao_));
        for (const world::ObjectDraw& d : objects_) {
            GpuMesh& gpu = upload(d.mesh);
            // Stamped before the empty check, so an empty mesh stays cached too and is not
            // converted again every frame.
            gpu.last_frame = frame_;
            if (gpu.vertices == 0) continue;
            // The pointers below take the buffer bound here. Each mesh has its own buffer but vao_
            // is shared, so every object sets them again.
            BY_GL(glBindBuffer(GL_ARRAY_BUFFER, gpu.vbo));
            constexpr GLsizei stride = sizeof(Vertex);
            auto at = [](std::size_t offset) { return reinterpret_cast<const void*>(offset); };
            BY_GL(glEnableVertexAttribArray(0));
            BY_GL(glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, at(offsetof(Vertex, x))));
            BY_GL(glEnableVertexAttribArray(1));
            BY_GL(glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, at(offsetof(Vertex, u))));
            BY_GL(glEnableVertexAttribArray(2));
            BY_GL(glVertexAttribPointer(2, 1, GL_FLOAT, GL_FALSE, stride, at(offsetof(Vertex, shade))));
            BY_GL(glEnableVertexAttribArray(3));
            BY_GL(glVertexAttribPointer(3, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, at(offsetof(Vertex, r))));
            BY_GL(glUniform3f(u_position_, d.position.x, d.position.y, d.position.z));
            BY_GL(glUniform3f(u_scale_, d.scale.x, d.scale.y, d.scale.z));
            BY_GL(glUniform4f(u_rotation_, d.rotation[0], d.rotation[1], d.rotation[2], d.rotation[3]));
            BY_GL(glDrawArrays(GL_TRIANGLES, 0, gpu.vertices));
            ++drawn;
        }
    }
    // Meshes not drawn for a while belong to objects that are gone.
    for (auto it = meshes_.begin(); it != meshes_.end();) {
        // A mesh last drawn in call 10 goes in call 131. erase() returns the next entry, so the
        // loop must not advance as well.
        if (frame_ - it->second.last_frame > 120) {
            glDeleteBuffers(1, &it->second.vbo);
            it = meshes_.erase(it);
        } else {
            ++it;
        }
    }
    if (!cracks_.empty()) {
        // Each overlay is the voxel's six faces pushed out a hair, so it draws over the mesh.
        static constexpr float kFaces[6][4][3] = {
            {{0, 1, 0}, {1, 1, 0}, {1, 1, 1}, {0, 1, 1}}, {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}},
            {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}},
            {{0, 0, 0}, {0, 0, 1}, {0, 1, 1}, {0, 1, 0}}, {{1, 0, 0}, {1, 0, 1}, {1, 1, 1}, {1, 1, 0}}};
        static constexpr float kUv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        // A voxel at x = 5 gets an overlay from 4.996 to 6.004, clear of the surface in the depth
        // test.
        constexpr float kPush = 0.004f;
        crack_vertices_.clear();
        for (const world::CrackDraw& c : cracks_) {
            for (const auto& face : kFaces)
                for (std::size_t k : {0u, 1u, 2u, 0u, 2u, 3u}) {
                    const float* p = face[k];
                    // Six floats a vertex, in the order the constructor's attribute pointers
                    // expect.
                    crack_vertices_.insert(crack_vertices_.end(),
                                           {c.position.x - kPush + p[0] * (1 + 2 * kPush), c.position.y - kPush + p[1] * (1 + 2 * kPush),
                                            c.position.z - kPush + p[2] * (1 + 2 * kPush), kUv[k][0], kUv[k][1], float(c.step)});
                }
            ++drawn;
        }
        BY_GL(glUseProgram(crack_program_->id()));
        BY_GL(glUniformMatrix4fv(c_view_proj_, 1, GL_FALSE, view_proj.m.data()));
        BY_GL(glBindVertexArray(crack_vao_));
        BY_GL(glBindBuffer(GL_ARRAY_BUFFER, crack_vbo_));
        BY_GL(glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(crack_vertices_.size() * sizeof(float)), crack_vertices_.data(), GL_STREAM_DRAW));
        BY_GL(glEnable(GL_BLEND));
        BY_GL(glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA));
        // Cracks are tested against depth but leave none. The mask has to come back on afterwards:
        // glClear obeys it too, so the next depth clear would do nothing.
        BY_GL(glDepthMask(GL_FALSE));
        BY_GL(glDrawArrays(GL_TRIANGLES, 0, GLsizei(crack_vertices_.size() / 6)));
        BY_GL(glDepthMask(GL_TRUE));
        BY_GL(glDisable(GL_BLEND));
    }
    BY_GL(glDepthFunc(GL_LESS));
    BY_GL(glDisable(GL_DEPTH_TEST));
    BY_GL(glBindBuffer(GL_ARRAY_BUFFER, 0));
    BY_GL(glBindVertexArray(0));
    return drawn;
}

}  // namespace render
