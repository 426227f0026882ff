// The chunk mesher's record of one drawn face. Made on the world's worker threads, where
// texture batch hooks rewrite the layers of runs of them; the renderer uploads them as they are.
#pragma once

#include <array>
#include <cstdint>

#include "platform/world/types.h"

namespace world {

// The mesher's output: one 16-byte record per drawn face; the renderer rebuilds the face's
// four corners in its vertex shader (4 vertices per face and a shared index buffer, no vertex buffer).
//   position  x | y << 4 | z << 8: the voxel in the chunk (0..15 each); bits 12-15 the surface
//             height of a lowered top, (h + 1) / 16 of the block (15: a full block)
//   layer     layer of the world's texture array
//   face      bits 0-2 FaceDirection; bit 3: the quad is split along corners 1-3, else 0-2;
//             bits 4-7 a merged face's run: it covers this voxel and the next `run` along its
//             direction's first axis (face_axes, src/world/mesh.h)
//   ao        ambient occlusion of corner k in bits 2k..2k+1, 0 (darkest) .. 3 (open)
//   light     per corner: sunlight << 4 | torch light, 0..15 each
//   span      bits 0-3: a merged face also covers the next `span` rows along its direction's
//             second axis; bits 4-7 unused (run and span are 0 unless the world merges faces)
//   tint      RGBA
// Corner k of a face sits at face_corners()[face][k] (src/world/mesh.h); the quad is counter-clockwise seen from
// outside. As a buffer texture of GL_RGBA32UI, one texel is one face (x: position | layer <<
// 16, y: face | ao << 8 | span << 16, z: light, w: tint). Faces come in three sections, drawn in this order:
// opaque, cutout (alpha test), transparent (blended, back to front if wanted).
struct ChunkFace {
    uint16_t position = 0;
    uint16_t layer = 0;
    uint8_t face = 0;
    uint8_t ao = 0;
    uint8_t span = 0;
    uint8_t reserved = 0;
    std::array<uint8_t, 4> light{};
    Color32 tint;
    int x() const { return position & 15; }
    int y() const { return (position >> 4) & 15; }
    int z() const { return (position >> 8) & 15; }
    FaceDirection direction() const { return static_cast<FaceDirection>(face & 7); }
    int run() const { return face >> 4; }
    int span_rows() const { return span & 15; }
    int corner_ao(int k) const { return (ao >> (2 * k)) & 3; }
};
static_assert(sizeof(ChunkFace) == 16);

}  // namespace world
