// Draws what the voxel world shows besides its chunks: voxel models and dynamic voxels (meshes
// of the chunk mesher, placed by their object's position, rotation and scale, textured from
// the world's texture array) and the crack overlays of damaged voxels, darker cracks for each
// step. Main thread, context current; call after the world renderer with the same camera.
#pragma once

#include <cstddef>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/engine/render_events.h"
#include "platform/world/voxel_world.h"
#include "render/gl_program.h"
#include "world/mesh.h"
#include "world/object_draws.h"

namespace render {

class VoxelObjectRenderer {
public:
    VoxelObjectRenderer();
    ~VoxelObjectRenderer();
    VoxelObjectRenderer(const VoxelObjectRenderer&) = delete;
    VoxelObjectRenderer& operator=(const VoxelObjectRenderer&) = delete;

    // Answers the number of objects and overlays drawn.
    std::size_t draw(const world::VoxelWorld& world, const engine::RenderCamera& camera, int width, int height,
                     unsigned texture_array);

private:
    struct Vertex {
        float x, y, z;      // object space
        float u, v, layer;
        float shade;        // face direction, occlusion and sunlight
        unsigned char r, g, b, a;
    };
    struct GpuMesh {
        std::weak_ptr<const world::Mesh> mesh;
        unsigned vbo = 0;
        int vertices = 0;
        long last_frame = 0;
    };
    GpuMesh& upload(const std::shared_ptr<const world::Mesh>& mesh);

    std::unique_ptr<GlProgram> mesh_program_;
    std::unique_ptr<GlProgram> crack_program_;
    unsigned vao_ = 0, crack_vao_ = 0, crack_vbo_ = 0;
    int u_view_proj_ = -1, u_position_ = -1, u_scale_ = -1, u_rotation_ = -1, u_layers_ = -1;
    int c_view_proj_ = -1;
    std::unordered_map<const world::Mesh*, GpuMesh> meshes_;
    std::vector<world::ObjectDraw> objects_;
    std::vector<world::CrackDraw> cracks_;
    std::vector<float> crack_vertices_;
    long frame_ = 0;
};

}  // namespace render
