#include "render/world_renderer.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>

#include "platform/engine/log.h"
#include "platform/engine/shader_globals.h"
#include "render/gl_check.h"

namespace render {

using engine::Vector3;

namespace {

// Every face of every voxel of a chunk: more than any mesh the mesher can produce.
constexpr std::size_t kMaxQuadsPerChunk = std::size_t(world::kChunkVolume) * world::kFaceCount;
constexpr int kMaxPointLights = 32;

constexpr const char* kVertex = R"(#version 330 core
layout(location = 0) in vec3 a_position;
layout(location = 1) in int a_face_ao;
layout(location = 2) in int a_light;
layout(location = 3) in int a_layer;
layout(location = 4) in vec2 a_uv;
layout(location = 5) in vec4 a_tint;
uniform mat4 u_view_proj;
uniform vec3 u_origin;
uniform vec3 u_camera;
uniform vec2 u_fog;
uniform float u_ambient;
uniform vec4 _BWPointLightPosition[32];
uniform vec4 _BWPointLightColor[32];
uniform int _BWPointLightCount;
out vec3 v_uvw;
out vec4 v_tint;
out vec3 v_light;
out float v_fog;
const float kFaceShade[6] = float[6](1.0, 0.55, 0.8, 0.8, 0.7, 0.7);
float level(int l) { return pow(0.8, float(15 - l)); }
void main() {
    vec3 world = u_origin + a_position / 256.0;
    gl_Position = u_view_proj * vec4(world, 1.0);
    int face = a_face_ao & 7;
    float ao = 0.45 + 0.55 * float((a_face_ao >> 3) & 3) / 3.0;
    float sun = level((a_light >> 4) & 15);
    float torch = level(a_light & 15);
    vec3 light = max(vec3(sun), vec3(1.0, 0.85, 0.6) * torch);
    int count = min(_BWPointLightCount, 32);
    for (int i = 0; i < count; ++i) {
        vec4 p = _BWPointLightPosition[i];
        vec3 d = world - p.xyz;
        float reach = clamp(1.0 - dot(d, d) / max(p.w * p.w, 1e-4), 0.0, 1.0);
        light += _BWPointLightColor[i].rgb * reach * reach;
    }
    v_light = (u_ambient + (1.0 - u_ambient) * light) * ao * kFaceShade[face];
    v_uvw = vec3(a_uv / 16.0, float(a_layer));
    v_tint = a_tint;
    v_fog = smoothstep(u_fog.x, u_fog.y, length((world - u_camera).xz));
}
)";

constexpr const char* kFragment = R"(#version 330 core
in vec3 v_uvw;
in vec4 v_tint;
in vec3 v_light;
in float v_fog;
uniform sampler2DArray u_layers;
uniform vec4 u_sky;
uniform float u_alpha_cut;
out vec4 frag;
void main() {
    vec4 texel = texture(u_layers, v_uvw) * v_tint;
    if (texel.a < u_alpha_cut) discard;
    frag = vec4(mix(texel.rgb * v_light, u_sky.rgb, v_fog), texel.a);
}
)";

}  // namespace

WorldRenderer::WorldRenderer() {
    program_ = std::make_unique<GlProgram>("world", kVertex, kFragment);
    u_view_proj_ = program_->uniform("u_view_proj");
    u_origin_ = program_->uniform("u_origin");
    u_camera_ = program_->uniform("u_camera");
    u_sky_ = program_->uniform("u_sky");
    u_fog_ = program_->uniform("u_fog");
    u_ambient_ = program_->uniform("u_ambient");
    u_alpha_cut_ = program_->uniform("u_alpha_cut");
    u_layers_ = program_->uniform("u_layers");
    u_light_pos_ = program_->uniform("_BWPointLightPosition");
    u_light_color_ = program_->uniform("_BWPointLightColor");
    u_light_count_ = program_->uniform("_BWPointLightCount");
    light_pos_id_ = engine::shader_property_id("_BWPointLightPosition");
    light_color_id_ = engine::shader_property_id("_BWPointLightColor");
    light_count_id_ = engine::shader_property_id("_BWPointLightCount");

    std::vector<std::uint32_t> indices = world::quad_indices(kMaxQuadsPerChunk);
    BY_GL(glGenBuffers(1, &index_buffer_));
    BY_GL(glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, index_buffer_));
    BY_GL(glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * sizeof(std::uint32_t)), indices.data(),
                       GL_STATIC_DRAW));
    BY_GL(glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0));
}

WorldRenderer::~WorldRenderer() {
    free_all();
    glDeleteBuffers(1, &index_buffer_);
    if (texture_array_) glDeleteTextures(1, &texture_array_);
}

void WorldRenderer::free_all() {
    for (auto& [coord, c] : chunks_) {
        glDeleteBuffers(1, &c.vbo);
        glDeleteVertexArrays(1, &c.vao);
    }
    chunks_.clear();
}

void WorldRenderer::sync(world::VoxelWorld* world) {
    if (world != world_) {
        free_all();
        texture_layers_ = 0;
        world_ = world;
    }
    if (!world) return;
    for (world::Int3 coord : world->take_unloaded_chunks()) unload(coord);
    for (const world::ReadyMesh& mesh : world->take_meshes()) upload(mesh, *world);
}

void WorldRenderer::unload(world::Int3 coord) {
    auto it = chunks_.find(coord);
    if (it == chunks_.end()) return;
    glDeleteBuffers(1, &it->second.vbo);
    glDeleteVertexArrays(1, &it->second.vao);
    chunks_.erase(it);
}

void WorldRenderer::upload(const world::ReadyMesh& ready, const world::VoxelWorld& world) {
    if (ready.mesh.empty()) {
        unload(ready.chunk);
        return;
    }
    if (ready.mesh.quad_count() > kMaxQuadsPerChunk) {
        engine::log_error("chunk mesh of " + std::to_string(ready.mesh.quad_count()) + " quads is larger than a chunk can be");
        return;
    }
    auto [it, added] = chunks_.try_emplace(ready.chunk);
    GpuChunk& c = it->second;
    if (added) {
        BY_GL(glGenVertexArrays(1, &c.vao));
        BY_GL(glGenBuffers(1, &c.vbo));
        BY_GL(glBindVertexArray(c.vao));
        BY_GL(glBindBuffer(GL_ARRAY_BUFFER, c.vbo));
        BY_GL(glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, index_buffer_));
        constexpr GLsizei stride = sizeof(world::ChunkVertex);
        auto at = [](std::size_t offset) { return reinterpret_cast<const void*>(offset); };
        BY_GL(glEnableVertexAttribArray(0));
        BY_GL(glVertexAttribPointer(0, 3, GL_UNSIGNED_SHORT, GL_FALSE, stride, at(0)));
        BY_GL(glEnableVertexAttribArray(1));
        BY_GL(glVertexAttribIPointer(1, 1, GL_UNSIGNED_BYTE, stride, at(6)));
        BY_GL(glEnableVertexAttribArray(2));
        BY_GL(glVertexAttribIPointer(2, 1, GL_UNSIGNED_BYTE, stride, at(7)));
        BY_GL(glEnableVertexAttribArray(3));
        BY_GL(glVertexAttribIPointer(3, 1, GL_UNSIGNED_SHORT, stride, at(8)));
        BY_GL(glEnableVertexAttribArray(4));
        BY_GL(glVertexAttribPointer(4, 2, GL_UNSIGNED_BYTE, GL_FALSE, stride, at(10)));
        BY_GL(glEnableVertexAttribArray(5));
        BY_GL(glVertexAttribPointer(5, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, at(12)));
    } else {
        BY_GL(glBindVertexArray(c.vao));
        BY_GL(glBindBuffer(GL_ARRAY_BUFFER, c.vbo));
    }
    c.bytes = ready.mesh.vertices.size() * sizeof(world::ChunkVertex);
    BY_GL(glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(c.bytes), ready.mesh.vertices.data(), GL_STATIC_DRAW));
    BY_GL(glBindVertexArray(0));
    c.position = ready.position;
    c.origin = world.to_engine_position(ready.position);
    c.section_quads = ready.mesh.section_quads;
}

void WorldRenderer::upload_textures(const world::VoxelWorld& world) {
    const auto& layers = world.texture_layers();
    if (layers.size() == texture_layers_ || layers.empty()) return;
    constexpr int n = world::TextureLayer::kSize;
    std::vector<std::uint8_t> texels;
    texels.reserve(layers.size() * n * n * 4);
    for (const auto& layer : layers) texels.insert(texels.end(), layer.pixels.begin(), layer.pixels.end());
    if (!texture_array_) BY_GL(glGenTextures(1, &texture_array_));
    BY_GL(glBindTexture(GL_TEXTURE_2D_ARRAY, texture_array_));
    BY_GL(glPixelStorei(GL_UNPACK_ALIGNMENT, 1));
    BY_GL(glTexImage3D(GL_TEXTURE_2D_ARRAY, 0, GL_RGBA8, n, n, GLsizei(layers.size()), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                       texels.data()));
    BY_GL(glGenerateMipmap(GL_TEXTURE_2D_ARRAY));
    // Crisp texels up close, mipmaps far away so distant ground does not shimmer.
    BY_GL(glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MAG_FILTER, GL_NEAREST));
    BY_GL(glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MIN_FILTER, GL_NEAREST_MIPMAP_LINEAR));
    BY_GL(glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_S, GL_REPEAT));
    BY_GL(glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_T, GL_REPEAT));
    texture_layers_ = layers.size();
}

WorldDrawStats WorldRenderer::draw(const world::VoxelWorld* world, int width, int height) {
    WorldDrawStats stats;
    stats.chunks_resident = chunks_.size();
    for (auto& [coord, c] : chunks_) stats.gpu_bytes += c.bytes;
    const bool drawing = world && world->camera() && width > 0 && height > 0;
    BY_GL(glViewport(0, 0, width, height));
    if (drawing)
        BY_GL(glClearColor(look_.sky.r, look_.sky.g, look_.sky.b, 1));
    else
        BY_GL(glClearColor(0, 0, 0, 1));
    BY_GL(glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT));
    if (!drawing) return stats;
    upload_textures(*world);
    if (!texture_array_) return stats;

    const world::CameraView& cam = *world->camera();
    float aspect = float(width) / float(height);
    float view_distance = float(world->settings().view_distance * world::kChunkSize);
    float far_plane = std::min(cam.far_plane, view_distance * 1.5f + 32);
    Mat4 view_proj = perspective(cam.vertical_fov_degrees, aspect, cam.near_plane, far_plane) *
                     view_matrix(cam.position, cam.forward, cam.up);
    Frustum frustum(view_proj);

    visible_.clear();
    for (auto& [coord, c] : chunks_) {
        // Placed under this frame's pivot, so a moved floating origin moves every chunk at once.
        c.origin = world->to_engine_position(c.position);
        Vector3 max = c.origin + Vector3{16, 16, 16};
        if (frustum.intersects_box(c.origin, max)) visible_.push_back(&c);
    }
    // Near to far: opaque overdraw is cheaper; the transparent pass walks it backwards.
    auto distance_to = [&](const GpuChunk* c) { return (c->origin + Vector3{8, 8, 8} - cam.position).magnitude(); };
    std::sort(visible_.begin(), visible_.end(), [&](auto* a, auto* b) { return distance_to(a) < distance_to(b); });
    stats.chunks_drawn = visible_.size();

    BY_GL(glUseProgram(program_->id()));
    BY_GL(glUniformMatrix4fv(u_view_proj_, 1, GL_FALSE, view_proj.m.data()));
    BY_GL(glUniform3f(u_camera_, cam.position.x, cam.position.y, cam.position.z));
    BY_GL(glUniform4f(u_sky_, look_.sky.r, look_.sky.g, look_.sky.b, 1));
    BY_GL(glUniform2f(u_fog_, view_distance * look_.fog_start, view_distance));
    BY_GL(glUniform1f(u_ambient_, look_.ambient));
    BY_GL(glUniform1i(u_layers_, 0));
    auto positions = engine::get_global_vector_array(light_pos_id_);
    auto colours = engine::get_global_vector_array(light_color_id_);
    int lights = std::clamp(engine::get_global_int(light_count_id_), 0,
                            int(std::min({positions.size(), colours.size(), std::size_t(kMaxPointLights)})));
    if (lights > 0) {
        BY_GL(glUniform4fv(u_light_pos_, lights, &positions[0].x));
        BY_GL(glUniform4fv(u_light_color_, lights, &colours[0].x));
    }
    BY_GL(glUniform1i(u_light_count_, lights));
    BY_GL(glActiveTexture(GL_TEXTURE0));
    BY_GL(glBindTexture(GL_TEXTURE_2D_ARRAY, texture_array_));

    BY_GL(glEnable(GL_DEPTH_TEST));
    BY_GL(glDepthFunc(GL_LESS));
    BY_GL(glEnable(GL_CULL_FACE));
    BY_GL(glCullFace(GL_BACK));
    // The mesher winds faces counter-clockwise in the world's left-handed frame; the view
    // flips handedness, so on screen they turn clockwise.
    BY_GL(glFrontFace(GL_CW));
    auto draw_quads = [&](const GpuChunk& c, std::uint32_t first_quad, std::uint32_t quads) {
        if (quads == 0) return;
        BY_GL(glUniform3f(u_origin_, c.origin.x, c.origin.y, c.origin.z));
        BY_GL(glBindVertexArray(c.vao));
        BY_GL(glDrawElements(GL_TRIANGLES, GLsizei(quads * 6), GL_UNSIGNED_INT,
                             reinterpret_cast<const void*>(std::size_t(first_quad) * 6 * sizeof(std::uint32_t))));
        ++stats.draw_calls;
        stats.triangles += std::size_t(quads) * 2;
    };

    BY_GL(glDisable(GL_BLEND));
    BY_GL(glDepthMask(GL_TRUE));
    BY_GL(glUniform1f(u_alpha_cut_, 0.5f));
    // Opaque and cutout quads follow one another, so one call draws both with the alpha test.
    for (const GpuChunk* c : visible_) draw_quads(*c, 0, c->section_quads[0] + c->section_quads[1]);

    BY_GL(glEnable(GL_BLEND));
    BY_GL(glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA));
    BY_GL(glDepthMask(GL_FALSE));
    BY_GL(glDisable(GL_CULL_FACE));
    BY_GL(glUniform1f(u_alpha_cut_, 0.01f));
    for (auto it = visible_.rbegin(); it != visible_.rend(); ++it)
        draw_quads(**it, (*it)->section_quads[0] + (*it)->section_quads[1], (*it)->section_quads[2]);

    BY_GL(glDepthMask(GL_TRUE));
    BY_GL(glDisable(GL_DEPTH_TEST));
    BY_GL(glBindVertexArray(0));
    return stats;
}

}  // namespace render
