#include "render/world_renderer.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/engine/log.h"
#include "platform/engine/shader_globals.h"
#include "render/chunk_placement.h"
#include "render/gl_check.h"
#include "render/sky.h"

namespace render {

using engine::Vector3;

namespace {

// Every face of every voxel of a chunk: more than any mesh the mesher can produce.
constexpr std::size_t kMaxQuadsPerChunk = std::size_t(world::kChunkVolume) * world::kFaceCount;
// Must match the array sizes and the cap of 32 in the vertex shader.
constexpr int kMaxPointLights = 32;

// Where face `quad`'s six indices start in the shared index buffer, as GL takes it.
const void* index_offset(std::uint32_t quad) {
    return reinterpret_cast<const void*>(std::uintptr_t(quad) * 6 * sizeof(std::uint32_t));
}

// Both shaders of a variant: point lights (added per pixel) or none, alpha test or none.
std::string shader_header(bool point_lights, bool alpha_test) {
    return std::string("#version 330 core\n") + (point_lights ? "#define POINT_LIGHTS\n" : "") + (alpha_test ? "#define ALPHA_TEST\n" : "");
}

// The vertex shader rebuilds each face's corners from its 16-byte record (see ChunkFace),
// fetched from the chunk's buffer texture: vertex i is corner i % 4 of face i / 4, and the
// shared index buffer makes each face's two triangles of its corners 0, 1, 2 and 0, 2, 3 (so
// software GL shades each corner once, not once per triangle).
// The corner table comes from the mesher's own (face_corners), and the axes a merged face
// reaches along from face_axes, written in as bit masks: software GL shades vertices on the
// main thread, where a shift costs less than a lookup in a table indexed per vertex.
std::string vertex_shader(bool point_lights) {
    // Bit 4 * face + k of each: corner k's offset on that axis, and its texel coordinates (0 or
    // 1 picture).
    unsigned corner_bits[3] = {}, texel_bits[2] = {};
    for (int f = 0; f < world::kFaceCount; ++f)
        for (int k = 0; k < 4; ++k) {
            const world::FaceCorner& c = world::face_corners()[std::size_t(f)][std::size_t(k)];
            const unsigned bit = 1u << (4 * f + k);
            corner_bits[0] |= c.x ? bit : 0;
            corner_bits[1] |= c.y ? bit : 0;
            corner_bits[2] |= c.z ? bit : 0;
            texel_bits[0] |= c.u ? bit : 0;
            texel_bits[1] |= c.v ? bit : 0;
        }
    unsigned run_on[3] = {}, rows_on[3] = {}, run_texel[2] = {}, rows_texel[2] = {};
    for (int f = 0; f < world::kFaceCount; ++f) {
        const world::FaceAxes a = world::face_axes(world::FaceDirection(f));
        run_on[a.first] |= 1u << f;
        rows_on[a.second] |= 1u << f;
        run_texel[a.first_texel] |= 1u << f;
        rows_texel[a.second_texel] |= 1u << f;
    }
    auto masks = [](const char* name, const unsigned* m, int n) {
        std::string v = std::string("const uvec") + std::to_string(n) + " " + name + " = uvec" + std::to_string(n) + "(";
        for (int i = 0; i < n; ++i) v += std::string(i ? ", " : "") + std::to_string(m[i]) + "u";
        return v + ");\n";
    };
    const std::string axes = masks("kRunOn", run_on, 3) + masks("kRowsOn", rows_on, 3) + masks("kRunTexel", run_texel, 2) +
                             masks("kRowsTexel", rows_texel, 2) + masks("kCorner", corner_bits, 3) + masks("kTexel", texel_bits, 2);
    return shader_header(point_lights, false) + R"(uniform usamplerBuffer u_faces;
uniform mat4 u_view_proj;
uniform vec3 u_origin;
uniform vec3 u_camera;
uniform vec2 u_fog;
uniform float u_ambient;
uniform float u_daylight;
// What is one value across a face is flat: nothing to set up per triangle for it.
out vec2 v_uv;
flat out float v_layer;
flat out vec4 v_tint;
out vec3 v_light;
out float v_fog;
#ifdef POINT_LIGHTS
uniform vec4 _BWPointLightPosition[32];
uniform vec4 _BWPointLightColor[32];
uniform int _BWPointLightCount;
flat out uint v_reaching;   // a merged face: bit i set where light i reaches it
out float v_gain;
out vec3 v_world;
#endif
)" + axes + R"(
// 0.8 to the power of 15 - l.
float level(uint l) { return exp2(float(int(l) - 15) * 0.32192809); }
#ifdef POINT_LIGHTS
vec3 point_lights(vec3 at) {
    vec3 sum = vec3(0.0);
    int count = min(_BWPointLightCount, 32);
    for (int i = 0; i < count; ++i) {
        vec4 p = _BWPointLightPosition[i];
        vec3 d = at - p.xyz;
        float reach = clamp(1.0 - dot(d, d) / max(p.w * p.w, 1e-4), 0.0, 1.0);
        sum += _BWPointLightColor[i].rgb * reach * reach;
    }
    return sum;
}
#endif
void main() {
    uvec4 record = texelFetch(u_faces, gl_VertexID / 4);
    uint face = record.y & 7u;
    int k = ((gl_VertexID % 4) + int((record.y >> 3) & 1u)) & 3;
    uint bit = face * 4u + uint(k);
    vec3 corner = vec3((kCorner >> bit) & 1u);
    uint position = record.x & 0xFFFFu;
    vec3 voxel = vec3(float(position & 15u), float((position >> 4) & 15u), float((position >> 8) & 15u));
    float height = float((position >> 12) + 1u) / 16.0;
    // A merged face reaches 1 + run voxels along its first axis and 1 + rows along its second,
    // its texture repeated once a voxel.
    float run = float((record.y >> 4) & 15u);
    float rows = float((record.y >> 16) & 15u);
    vec3 reach = (vec3(1.0) + run * vec3((kRunOn >> face) & 1u) + rows * vec3((kRowsOn >> face) & 1u)) * vec3(1.0, height, 1.0);
    vec3 world = u_origin + voxel + corner * reach;
    gl_Position = u_view_proj * vec4(world, 1.0);
    float ao = 0.45 + 0.55 * float((record.y >> (8 + 2 * k)) & 3u) / 3.0;
    uint light_byte = (record.z >> (8 * k)) & 0xFFu;
    float sun = level(light_byte >> 4) * u_daylight;
    float torch = level(light_byte & 15u);
    vec3 light = max(vec3(sun), vec3(1.0, 0.85, 0.6) * torch);
    float shade = ao * (face == 0u ? 1.0 : face == 1u ? 0.55 : face < 4u ? 0.8 : 0.7);
#ifdef POINT_LIGHTS
    // A one-voxel face takes the point lights at its corners; across a merged face they are
    // added per pixel, scaled as the rest of its light is.
    v_reaching = 0u;
    if (run + rows == 0.0) {
        light += point_lights(world);
    } else {
        // The lights whose reach touches the face's rectangle, so each pixel of it walks
        // those only.
        vec3 low = u_origin + voxel, high = low + reach;
        int count = min(_BWPointLightCount, 32);
        for (int i = 0; i < count; ++i) {
            vec4 p = _BWPointLightPosition[i];
            vec3 d = max(max(low - p.xyz, p.xyz - high), vec3(0.0));
            if (dot(d, d) < p.w * p.w) v_reaching |= 1u << uint(i);
        }
    }
    v_gain = (1.0 - u_ambient) * shade;
    v_world = world;
#endif
    v_light = (u_ambient + (1.0 - u_ambient) * light) * shade;
    vec2 repeat = vec2(1.0) + run * vec2((kRunTexel >> face) & 1u) + rows * vec2((kRowsTexel >> face) & 1u);
    v_uv = vec2((kTexel >> bit) & 1u) * repeat;
    v_layer = float(record.x >> 16);
    v_tint = vec4(float(record.w & 0xFFu), float((record.w >> 8) & 0xFFu), float((record.w >> 16) & 0xFFu),
                  float(record.w >> 24)) / 255.0;
    v_fog = smoothstep(u_fog.x, u_fog.y, length(world - u_camera));
}
)";
}

// Fog fades into the sky's horizon colour, which is the sky's own colour below the horizon,
// where distant land is seen. The transparent pass (water) drifts and ripples its texture;
// its waves repeat whole times across a face, so neighbouring faces meet without a seam.
// Point lights on a merged face are worked out per pixel: it spans many voxels, and a light's
// reach across it must not be spread from its corners. Chunks no light reaches are drawn with
// the variant without lights, which sets up less per triangle.
std::string fragment_shader(bool point_lights, bool alpha_test) {
    return shader_header(point_lights, alpha_test) + R"(in vec2 v_uv;
flat in float v_layer;
flat in vec4 v_tint;
in vec3 v_light;
in float v_fog;
#ifdef POINT_LIGHTS
flat in uint v_reaching;
in float v_gain;
in vec3 v_world;
uniform vec4 _BWPointLightPosition[32];
uniform vec4 _BWPointLightColor[32];
uniform int _BWPointLightCount;
#endif
uniform sampler2DArray u_layers;
uniform float u_alpha_cut;
uniform float u_waves;
uniform float u_time;
uniform vec3 u_fog_colour;
out vec4 frag;
void main() {
    vec2 uv = v_uv;
    float ripple = 1.0;
    if (u_waves > 0.5) {
        uv += vec2(0.06, 0.035) * u_time + 0.035 * vec2(sin(uv.y * 12.566 + u_time * 1.7), cos(uv.x * 12.566 + u_time * 1.3));
        ripple = 0.9 + 0.14 * sin(u_time * 2.1 + (uv.x + uv.y) * 12.566);
    }
    vec4 texel = texture(u_layers, vec3(uv, v_layer)) * v_tint;
#ifdef ALPHA_TEST
    if (texel.a < u_alpha_cut) discard;
#endif
    vec3 light = v_light;
#ifdef POINT_LIGHTS
    if (v_reaching != 0u) {
        vec3 points = vec3(0.0);
        int count = min(_BWPointLightCount, 32);
        for (int i = 0; i < count; ++i) {
            if (((v_reaching >> uint(i)) & 1u) == 0u) continue;
            vec4 p = _BWPointLightPosition[i];
            vec3 d = v_world - p.xyz;
            float reach = clamp(1.0 - dot(d, d) / max(p.w * p.w, 1e-4), 0.0, 1.0);
            points += _BWPointLightColor[i].rgb * reach * reach;
        }
        light += v_gain * points;
    }
#endif
    frag = vec4(mix(texel.rgb * light * ripple, u_fog_colour, v_fog), texel.a);
}
)";
}

}  // namespace

WorldRenderer::Program::Program(const char* name, const char* vertex, const char* fragment)
    : gl(std::make_unique<GlProgram>(name, vertex, fragment)) {
    fog_colour = gl->uniform("u_fog_colour");
    view_proj = gl->uniform("u_view_proj");
    origin = gl->uniform("u_origin");
    camera = gl->uniform("u_camera");
    daylight = gl->uniform("u_daylight");
    waves = gl->uniform("u_waves");
    time = gl->uniform("u_time");
    fog = gl->uniform("u_fog");
    ambient = gl->uniform("u_ambient");
    alpha_cut = gl->uniform("u_alpha_cut");
    layers = gl->uniform("u_layers");
    faces = gl->uniform("u_faces");
    light_pos = gl->uniform("_BWPointLightPosition");
    light_color = gl->uniform("_BWPointLightColor");
    light_count = gl->uniform("_BWPointLightCount");
}

WorldRenderer::WorldRenderer() {
    for (bool lit : {false, true}) {
        const std::string vertex = vertex_shader(lit);
        for (bool alpha_test : {false, true}) {
            const std::string name = std::string("world") + (lit ? " (point lights" : " (") + (alpha_test ? ", alpha test)" : ")");
            programs_[lit][alpha_test] =
                std::make_unique<Program>(name.c_str(), vertex.c_str(), fragment_shader(lit, alpha_test).c_str());
        }
    }
    light_pos_id_ = engine::shader_property_id("_BWPointLightPosition");
    light_color_id_ = engine::shader_property_id("_BWPointLightColor");
    light_count_id_ = engine::shader_property_id("_BWPointLightCount");

    // Core profiles draw nothing without a vertex array, even one with no attributes.
    BY_GL(glGenVertexArrays(1, &empty_vao_));
}

WorldRenderer::~WorldRenderer() {
    free_all();
    glDeleteVertexArrays(1, &empty_vao_);
    if (index_buffer_) glDeleteBuffers(1, &index_buffer_);
    if (texture_array_) glDeleteTextures(1, &texture_array_);
}

void WorldRenderer::free_all() {
    for (auto& [coord, c] : chunks_) {
        glDeleteTextures(1, &c.tbo);
        glDeleteBuffers(1, &c.buffer);
    }
    chunks_.clear();
}

void WorldRenderer::sync(world::VoxelWorld* world) {
    if (world != world_) {
        free_all();
        // upload_textures() goes by the layer count alone, so without this a new world with as
        // many layers would keep the old one's textures.
        texture_layers_ = 0;
        world_ = world;
    }
    if (!world) return;
    // Unloads go first: for a chunk in both lists, the other order would delete the mesh just
    // uploaded.
    for (world::Int3 coord : world->take_unloaded_chunks()) unload(coord);
    for (const world::ReadyMesh& mesh : world->take_meshes()) upload(mesh, *world);
}

void WorldRenderer::unload(world::Int3 coord) {
    auto it = chunks_.find(coord);
    // Normal for a chunk whose mesh was empty, as it never got an entry.
    if (it == chunks_.end()) return;
    glDeleteTextures(1, &it->second.tbo);
    glDeleteBuffers(1, &it->second.buffer);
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
    reserve_indices(ready.mesh.quad_count());
    auto [it, added] = chunks_.try_emplace(ready.chunk);
    GpuChunk& c = it->second;
    if (added) {
        BY_GL(glGenBuffers(1, &c.buffer));
        BY_GL(glGenTextures(1, &c.tbo));
    }
    c.bytes = ready.mesh.faces.size() * sizeof(world::ChunkFace);
    BY_GL(glBindBuffer(GL_TEXTURE_BUFFER, c.buffer));
    BY_GL(glBufferData(GL_TEXTURE_BUFFER, GLsizeiptr(c.bytes), ready.mesh.faces.data(), GL_STATIC_DRAW));
    BY_GL(glBindTexture(GL_TEXTURE_BUFFER, c.tbo));
    BY_GL(glTexBuffer(GL_TEXTURE_BUFFER, GL_RGBA32UI, c.buffer));
    BY_GL(glBindTexture(GL_TEXTURE_BUFFER, 0));
    BY_GL(glBindBuffer(GL_TEXTURE_BUFFER, 0));
    c.position = ready.position;
    c.origin = world.to_engine_position(ready.position);
    c.section_quads = ready.mesh.section_quads;
    c.direction_quads = {};
    c.by_direction = true;
    std::size_t first = 0;
    for (std::size_t section = 0; section < 2; ++section) {
        int last = 0;
        for (std::size_t q = first; q < first + c.section_quads[section]; ++q) {
            const int d = int(ready.mesh.faces[q].direction());
            if (d < last || d >= world::kFaceCount) c.by_direction = false;
            else ++c.direction_quads[section][std::size_t(d)];
            last = std::max(last, d);
        }
        first += c.section_quads[section];
    }
}

void WorldRenderer::reserve_indices(std::size_t quads) {
    if (quads <= index_quads_) return;
    // Grown in steps, so a world's first meshes do not rebuild it each time.
    const std::size_t n = std::min(kMaxQuadsPerChunk, std::max({quads, index_quads_ * 2, std::size_t(4096)}));
    std::vector<std::uint32_t> indices;
    indices.reserve(n * 6);
    for (std::uint32_t q = 0; q < n; ++q)
        for (std::uint32_t corner : {0u, 1u, 2u, 0u, 2u, 3u}) indices.push_back(q * 4 + corner);
    if (!index_buffer_) BY_GL(glGenBuffers(1, &index_buffer_));
    // The vertex array keeps the element buffer binding.
    BY_GL(glBindVertexArray(empty_vao_));
    BY_GL(glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, index_buffer_));
    BY_GL(glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * sizeof(std::uint32_t)), indices.data(), GL_STATIC_DRAW));
    BY_GL(glBindVertexArray(0));
    index_quads_ = n;
}

// Fills the array when the number of layers changes; new pixels in an existing layer alone do not
// trigger it. Without layers texture_array_ can stay 0, and draw() then draws no chunks.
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
    // Has to follow the upload, as it derives the smaller levels from level 0; the minifying
    // filter set below needs them.
    BY_GL(glGenerateMipmap(GL_TEXTURE_2D_ARRAY));
    // Crisp texels up close, mipmaps far away so distant ground does not shimmer.
    BY_GL(glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MAG_FILTER, GL_NEAREST));
    BY_GL(glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MIN_FILTER, GL_NEAREST_MIPMAP_LINEAR));
    // Water drifts its coordinates past the 0 to 1 range, so the texture has to repeat.
    BY_GL(glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_S, GL_REPEAT));
    BY_GL(glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_T, GL_REPEAT));
    texture_layers_ = layers.size();
}

std::uint8_t facing_directions(Vector3 chunk_min, Vector3 eye) {
    const float size = float(world::kChunkSize);
    auto bit = [](world::FaceDirection d, bool on) { return on ? std::uint8_t(1u << unsigned(d)) : std::uint8_t(0); };
    return bit(world::FaceDirection::Top, eye.y > chunk_min.y) | bit(world::FaceDirection::Bottom, eye.y < chunk_min.y + size) |
           bit(world::FaceDirection::Back, eye.z < chunk_min.z + size) | bit(world::FaceDirection::Forward, eye.z > chunk_min.z) |
           bit(world::FaceDirection::Left, eye.x < chunk_min.x + size) | bit(world::FaceDirection::Right, eye.x > chunk_min.x);
}

// Without a camera, or in a voxel with no definition, the answer is no. Voxels of other render
// types do not count either.
bool camera_inside_solid(const world::VoxelWorld& world) {
    if (!world.camera()) return false;
    const world::VoxelDefinition* d = world.definition_at(world.to_world_position(world.camera()->position));
    return d && d->render_type == world::RenderType::Opaque;
}

// Copies out the lights whose range touches the chunk's box, keeping positions and colours paired
// by index. The w of a position is its range.
void lights_reaching_chunk(Vector3 chunk_min, std::span<const engine::Vector4> positions,
                           std::span<const engine::Vector4> colours, int count,
                           std::vector<engine::Vector4>& positions_out, std::vector<engine::Vector4>& colours_out) {
    positions_out.clear();
    colours_out.clear();
    // A negative count becomes 0 before the cast, which would otherwise turn it into a huge
    // number.
    const std::size_t n = std::min({positions.size(), colours.size(), std::size_t(std::max(count, 0))});
    // Distance to the box along one axis, 0 inside it. With the box from 0 to 16, a light at x =
    // 20 is 4 away: a range of 5 reaches it (16 <= 25), one of 3 does not.
    auto outside = [](float v, float lo) { return std::max({lo - v, v - (lo + world::kChunkSize), 0.0f}); };
    for (std::size_t i = 0; i < n; ++i) {
        const engine::Vector4& p = positions[i];
        const float dx = outside(p.x, chunk_min.x), dy = outside(p.y, chunk_min.y), dz = outside(p.z, chunk_min.z);
        // Written so that a NaN anywhere, and the fillers' infinite distance, fail it.
        if (!(dx * dx + dy * dy + dz * dz <= p.w * p.w)) continue;
        positions_out.push_back(p);
        colours_out.push_back(colours[i]);
    }
}

WorldDrawStats WorldRenderer::draw(const world::VoxelWorld* world, int width, int height) {
    WorldDrawStats stats;
    stats.chunks_resident = chunks_.size();
    for (auto& [coord, c] : chunks_) stats.gpu_bytes += c.bytes;
    const bool drawing = world && world->camera() && width > 0 && height > 0;
    BY_GL(glViewport(0, 0, width, height));
    BY_GL(glClearColor(0, 0, 0, 1));
    if (drawing && camera_inside_solid(*world)) {
        // Seen from inside a voxel the world's faces all point away; what shows is the dark.
        stats.camera_inside_solid = true;
        BY_GL(glClearColor(look_.inside.r, look_.inside.g, look_.inside.b, 1));
    }
    BY_GL(glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT));
    if (!drawing || stats.camera_inside_solid) return stats;
    upload_textures(*world);

    const world::CameraView& cam = *world->camera();
    float aspect = float(width) / float(height);
    float view_distance = float(world->settings().view_distance * world::kChunkSize);
    float far_plane = std::min(cam.far_plane, view_distance * 1.5f + 32);
    Mat4 view_proj = perspective(cam.vertical_fov_degrees, aspect, cam.near_plane, far_plane) *
                     view_matrix(cam.position, cam.forward, cam.up);
    Frustum frustum(view_proj);

    auto positions = engine::get_global_vector_array(light_pos_id_);
    auto colours = engine::get_global_vector_array(light_color_id_);
    const int lights = std::clamp(engine::get_global_int(light_count_id_), 0,
                                  int(std::min({positions.size(), colours.size(), std::size_t(kMaxPointLights)})));
    visible_.clear();
    for (auto& [coord, c] : chunks_) {
        const PlacedChunk placed = place_chunk(*world, c.position, frustum);
        c.origin = placed.origin;
        if (!placed.in_view) continue;
        visible_.push_back(&c);
        lights_reaching_chunk(c.origin, positions, colours, lights, chunk_light_pos_, chunk_light_color_);
        c.lit = !chunk_light_pos_.empty();
    }
    // Near to far: opaque overdraw is cheaper; the transparent pass walks it backwards.
    auto distance_to = [&](const GpuChunk* c) { return (c->origin + Vector3{8, 8, 8} - cam.position).magnitude(); };
    std::sort(visible_.begin(), visible_.end(), [&](auto* a, auto* b) { return distance_to(a) < distance_to(b); });
    stats.chunks_drawn = visible_.size();

    const SkyView sky = sky_view(cam.position, cam.forward, cam.up, cam.vertical_fov_degrees, width, height, look_.clock);
    const engine::Color fog = look_.sky.horizon_colour();
    const Program* program = nullptr;
    int uploaded_lights = -1;
    auto use = [&](const Program& p, float alpha_cut, float waves) {
        program = &p;
        uploaded_lights = -1;
        BY_GL(glUseProgram(p.gl->id()));
        BY_GL(glUniformMatrix4fv(p.view_proj, 1, GL_FALSE, view_proj.m.data()));
        BY_GL(glUniform3f(p.camera, cam.position.x, cam.position.y, cam.position.z));
        BY_GL(glUniform3f(p.fog_colour, fog.r, fog.g, fog.b));
        BY_GL(glUniform1f(p.daylight, std::clamp(look_.sky.daylight, 0.0f, 1.0f)));
        BY_GL(glUniform1f(p.time, std::fmod(look_.clock, 3600.0f)));
        BY_GL(glUniform1f(p.waves, waves));
        BY_GL(glUniform2f(p.fog, view_distance * look_.fog_start, view_distance));
        BY_GL(glUniform1f(p.ambient, look_.ambient));
        BY_GL(glUniform1f(p.alpha_cut, alpha_cut));
        BY_GL(glUniform1i(p.layers, 0));
        BY_GL(glUniform1i(p.faces, 1));
        BY_GL(glBindVertexArray(empty_vao_));
        BY_GL(glActiveTexture(GL_TEXTURE1));
    };
    // Each chunk gets only the lights that reach its box: the fragment shader walks them per
    // pixel, and most chunks have none or a few of the 32 (the rest are far or fillers).
    auto upload_lights_for = [&](const GpuChunk& c) {
        lights_reaching_chunk(c.origin, positions, colours, lights, chunk_light_pos_, chunk_light_color_);
        const int n = int(chunk_light_pos_.size());
        if (n == 0 && uploaded_lights == 0) return;
        if (n > 0) {
            BY_GL(glUniform4fv(program->light_pos, n, &chunk_light_pos_[0].x));
            BY_GL(glUniform4fv(program->light_color, n, &chunk_light_color_[0].x));
        }
        BY_GL(glUniform1i(program->light_count, n));
        uploaded_lights = n;
    };
    auto bind_chunk = [&](const GpuChunk& c) {
        if (c.lit) upload_lights_for(c);
        BY_GL(glUniform3f(program->origin, c.origin.x, c.origin.y, c.origin.z));
        BY_GL(glBindTexture(GL_TEXTURE_BUFFER, c.tbo));
    };
    auto draw_quads = [&](const GpuChunk& c, std::uint32_t first_quad, std::uint32_t quads) {
        if (quads == 0) return;
        bind_chunk(c);
        BY_GL(glDrawElements(GL_TRIANGLES, GLsizei(quads * 6), GL_UNSIGNED_INT, index_offset(first_quad)));
        ++stats.draw_calls;
        stats.triangles += std::size_t(quads) * 2;
    };
    // A section's faces of the directions the camera can see the front of, neighbouring
    // directions' runs joined, in one multi-draw; back faces would all be culled after their
    // vertices were shaded.
    auto draw_facing = [&](const GpuChunk& c, std::size_t section) {
        const std::uint32_t first = section == 0 ? 0 : c.section_quads[0];
        if (!c.by_direction) return draw_quads(c, first, c.section_quads[section]);
        const std::uint8_t facing = facing_directions(c.origin, cam.position);
        offsets_.clear();
        counts_.clear();
        std::uint32_t at = first, quads = 0;
        bool open = false;
        for (int d = 0; d < world::kFaceCount; ++d) {
            const std::uint32_t n = c.direction_quads[section][std::size_t(d)];
            if (n && (facing >> d & 1)) {
                if (open) counts_.back() += int(n * 6);
                else offsets_.push_back(index_offset(at)), counts_.push_back(int(n * 6));
                open = true;
                quads += n;
            } else if (n) {
                open = false;
            }
            at += n;
        }
        if (offsets_.empty()) return;
        bind_chunk(c);
        BY_GL(glMultiDrawElements(GL_TRIANGLES, counts_.data(), GL_UNSIGNED_INT, offsets_.data(), GLsizei(offsets_.size())));
        ++stats.draw_calls;
        stats.triangles += std::size_t(quads) * 2;
    };
    BY_GL(glActiveTexture(GL_TEXTURE0));
    BY_GL(glBindTexture(GL_TEXTURE_2D_ARRAY, texture_array_));

    BY_GL(glEnable(GL_DEPTH_TEST));
    BY_GL(glDepthFunc(GL_LESS));
    BY_GL(glEnable(GL_CULL_FACE));
    BY_GL(glCullFace(GL_BACK));
    // The mesher winds faces counter-clockwise in the world's left-handed frame; the view
    // flips handedness, so on screen they turn clockwise.
    BY_GL(glFrontFace(GL_CW));

    BY_GL(glDisable(GL_BLEND));
    BY_GL(glDepthMask(GL_TRUE));
    // Opaque faces without the alpha test (a shader that may discard has the depth test wait
    // for it), then cutout faces with it; in each, the chunks no light reaches first.
    if (texture_array_)
        for (std::size_t section = 0; section < 2; ++section)
            for (bool lit : {false, true}) {
                use(*programs_[lit][section == 1], section == 1 ? 0.5f : 0.0f, 0);
                for (const GpuChunk* c : visible_)
                    if (c->lit == lit) draw_facing(*c, section);
                // Software GL rasterises only what has been flushed: each group handed over
                // when it is done is drawn by the raster threads while this thread shades and
                // sets up the next one, the objects and the UI (a hint to hardware drivers).
                BY_GL(glFlush());
            }

    // The sky fills what the opaque world left empty; the water is blended over both.
    sky_->draw(look_.sky, sky);

    BY_GL(glEnable(GL_BLEND));
    BY_GL(glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA));
    BY_GL(glDepthMask(GL_FALSE));
    BY_GL(glDisable(GL_CULL_FACE));
    // Water far to near, each chunk with the program of its light.
    if (texture_array_)
        for (auto it = visible_.rbegin(); it != visible_.rend(); ++it) {
            const GpuChunk& c = **it;
            if (c.section_quads[2] == 0) continue;
            const Program& wanted = *programs_[c.lit][true];
            if (program != &wanted) use(wanted, 0.01f, 1);
            draw_quads(c, c.section_quads[0] + c.section_quads[1], c.section_quads[2]);
        }

    BY_GL(glDepthMask(GL_TRUE));
    BY_GL(glDisable(GL_DEPTH_TEST));
    BY_GL(glBindTexture(GL_TEXTURE_BUFFER, 0));
    BY_GL(glActiveTexture(GL_TEXTURE0));
    BY_GL(glBindVertexArray(0));
    return stats;
}

}  // namespace render
