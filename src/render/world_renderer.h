// Draws the live voxel world from its camera: chunk meshes uploaded as the mesher delivers
// them and freed when their chunks unload, the world's texture array, per-vertex light and
// ambient occlusion, tint, fog by distance into the sky's horizon, the sky itself (see sky.h),
// water that drifts, frustum culling per chunk, and the point lights published in the global
// shader properties. A camera inside an opaque voxel sees dark, not the world beyond.
// Main thread, context current.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <unordered_map>
#include <vector>

#include "platform/engine/math.h"
#include "platform/engine/shader_globals.h"
#include "platform/world/types.h"
#include "platform/world/voxel_world.h"
#include "render/gl_program.h"
#include "render/sky.h"
#include "render/view_math.h"
#include "world/mesh.h"

namespace render {

struct WorldLook {
    SkyLook sky;               // its daylight also scales the sunlight on the voxels
    engine::Color inside{0.02f, 0.02f, 0.025f, 1};   // seen from inside an opaque voxel
    float ambient = 0.12f;     // light in the darkest cave
    float fog_start = 0.6f;    // fraction of the view distance where fog begins
    float clock = 0;           // seconds; moves the clouds and the water
};

struct WorldDrawStats {
    std::size_t chunks_resident = 0;
    std::size_t chunks_drawn = 0;
    std::size_t draw_calls = 0;
    std::size_t triangles = 0;
    std::size_t gpu_bytes = 0;   // vertex buffers of resident chunks
    bool camera_inside_solid = false;
};

// Bit d set: faces of direction d (world::FaceDirection) of the chunk whose minimum corner is
// `chunk_min` may face a camera at `eye`, which sees only a face's front. A direction's faces
// lie on planes inside the chunk's box (a top face at most a voxel's height above its floor),
// so the test is against the box's outermost such plane.
std::uint8_t facing_directions(engine::Vector3 chunk_min, engine::Vector3 eye);

// Whether the camera's eye is inside an opaque voxel (where the world's faces all point away).
bool camera_inside_solid(const world::VoxelWorld& world);

// The first `count` published point lights that reach the chunk whose minimum corner is
// `chunk_min` (a light at p with reach w lights points within w of p), into `positions_out`
// and `colours_out`; fillers and lights that are not numbers reach nothing.
void lights_reaching_chunk(engine::Vector3 chunk_min, std::span<const engine::Vector4> positions,
                           std::span<const engine::Vector4> colours, int count,
                           std::vector<engine::Vector4>& positions_out, std::vector<engine::Vector4>& colours_out);

class WorldRenderer {
public:
    WorldRenderer();
    ~WorldRenderer();
    WorldRenderer(const WorldRenderer&) = delete;
    WorldRenderer& operator=(const WorldRenderer&) = delete;

    // Takes the world's finished meshes and unloaded chunks; a different world than last time
    // (or none) drops everything uploaded for the old one.
    void sync(world::VoxelWorld* world);
    // One mesh into GPU buffers (an empty mesh frees the chunk's).
    void upload(const world::ReadyMesh& mesh, const world::VoxelWorld& world);
    void unload(world::Int3 chunk);
    // Clears to the sky and draws the world from its camera into a width x height viewport.
    // Without a world or a camera it only clears, to black.
    WorldDrawStats draw(const world::VoxelWorld* world, int width, int height);

    const WorldLook& look() const { return look_; }
    WorldLook& look() { return look_; }
    std::size_t resident_chunks() const { return chunks_.size(); }
    // The world's texture array as last uploaded (0 before the first draw), for the
    // renderers of models and dynamic voxels.
    unsigned texture_array() const { return texture_array_; }

private:
    struct GpuChunk {
        unsigned buffer = 0, tbo = 0;   // the face records and their buffer texture
        world::Vector3d position;   // voxel-world position of the chunk's minimum corner
        engine::Vector3 origin;     // its engine position under the pivot of this frame
        std::array<std::uint32_t, 3> section_quads{};
        // Opaque and cutout faces per direction: the mesher writes each section direction by
        // direction. False when a section's faces are in another order: drawn whole then.
        std::array<std::array<std::uint32_t, world::kFaceCount>, 2> direction_quads{};
        bool by_direction = false;
        bool lit = false;           // some point light reaches it in this frame
        std::size_t bytes = 0;
    };
    // One variant of the world's shaders and where its uniforms are.
    struct Program {
        std::unique_ptr<GlProgram> gl;
        int view_proj = -1, origin = -1, camera = -1, daylight = -1, waves = -1, time = -1, fog = -1, fog_colour = -1,
            ambient = -1, alpha_cut = -1, layers = -1, faces = -1, light_pos = -1, light_color = -1, light_count = -1;
        Program(const char* name, const char* vertex, const char* fragment);
    };
    struct Int3Hash {
        std::size_t operator()(world::Int3 c) const {
            return (std::size_t(std::uint32_t(c.x)) * 73856093u) ^ (std::size_t(std::uint32_t(c.y)) * 19349663u) ^
                   (std::size_t(std::uint32_t(c.z)) * 83492791u);
        }
    };

    void upload_textures(const world::VoxelWorld& world);
    // The shared index buffer covers meshes of `quads` faces.
    void reserve_indices(std::size_t quads);
    void free_all();

    WorldLook look_;
    // By [point lights][alpha test]: opaque faces without the alpha test, cutout and
    // transparent faces with it; chunks no point light reaches without the lights.
    std::array<std::array<std::unique_ptr<Program>, 2>, 2> programs_;
    std::unique_ptr<SkyRenderer> sky_ = std::make_unique<SkyRenderer>();
    unsigned empty_vao_ = 0;
    unsigned index_buffer_ = 0;     // faces' triangles (see vertex_shader), bound to empty_vao_
    std::size_t index_quads_ = 0;   // faces it covers
    unsigned texture_array_ = 0;
    std::size_t texture_layers_ = 0;
    const world::VoxelWorld* world_ = nullptr;
    std::unordered_map<world::Int3, GpuChunk, Int3Hash> chunks_;
    std::vector<const GpuChunk*> visible_;
    std::vector<engine::Vector4> chunk_light_pos_, chunk_light_color_;   // the lights of one chunk
    std::vector<const void*> offsets_;   // one chunk's ranges for a multi-draw
    std::vector<int> counts_;
    int light_pos_id_ = 0, light_color_id_ = 0, light_count_id_ = 0;
};

}  // namespace render
