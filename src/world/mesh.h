// The chunk mesher's output as the renderer takes it: a chunk's faces in sections, the corner
// table both rebuild faces from, and the meshes of voxel models. Made on the world's workers,
// handed to the renderer on the main thread (VoxelWorld::take_meshes).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/math.h"
#include "platform/world/chunk_face.h"
#include "platform/world/types.h"

namespace world {

// A corner of a face: its offset from the voxel's minimum corner (0 or 1 on each axis) and its
// texel coordinates (0 or 16; (0, 0) is the top-left of the picture, v grows downwards).
struct FaceCorner {
    uint8_t x, y, z, u, v;
};
const std::array<std::array<FaceCorner, 4>, kFaceCount>& face_corners();
// The two axes (0: x, 1: y, 2: z) in the plane of a direction's faces along which a merged face
// reaches (ChunkFace::run along the first, ChunkFace::span_rows along the second), and which
// texel coordinate (0: u, 1: v) runs along each: a merged face repeats its texture once a voxel.
struct FaceAxes {
    int first, second;
    int first_texel, second_texel;
};
FaceAxes face_axes(FaceDirection direction);

// One corner as the vertex shader rebuilds it, for tools and tests: position in the chunk in
// 1/256 voxel (relative to its minimum corner), direction, occlusion, light, layer, texels, tint.
struct ChunkVertex {
    uint16_t x = 0, y = 0, z = 0;
    FaceDirection face = FaceDirection::Top;
    uint8_t ao = 0;
    uint8_t light = 0;
    uint16_t layer = 0;
    uint16_t u = 0, v = 0;   // up to 16 per voxel the face spans
    Color32 tint;
};

enum class MeshSection : uint8_t { Opaque = 0, Cutout = 1, Transparent = 2 };

struct ChunkMesh {
    std::vector<ChunkFace> faces;                   // sections one after another
    std::array<uint32_t, 3> section_quads{};        // faces per MeshSection
    size_t quad_count() const { return faces.size(); }
    uint32_t section_first_quad(MeshSection s) const;
    bool empty() const { return faces.empty(); }
    // The corners of every face, four per face in drawing order (the quad's two triangles are
    // corners 0, 1, 2 and 0, 2, 3 of each four).
    std::vector<ChunkVertex> vertices() const;
};

struct ReadyMesh {
    Int3 chunk;            // chunk coordinates
    Vector3d position;     // voxel-world position of the chunk's minimum corner
    ChunkMesh mesh;        // an empty mesh replaces an earlier one
};

// Faces built by the chunk mesher, in voxels of the model's grid (1 unit each before scaling),
// with the grid's bounds and the texture layers its faces name.
struct Mesh {
    std::string name;
    ChunkMesh faces;
    engine::Vector3 origin;   // where the grid's minimum corner sits in the object's space
    Bounds bounds;            // in the object's space
};

}  // namespace world
