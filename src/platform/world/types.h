// The voxel world's small value types: positions, voxel and chunk coordinates, type indices,
// face directions, render types and colours.
//
// Coordinates. Voxel-world positions are doubles. An engine position converts to one by
// subtracting the world pivot from x and z (widened to 64 bits first); the pivot's y is not
// applied. Voxel (x, y, z) occupies [x, x + 1) x [y, y + 1) x [z, z + 1); chunk (cx, cy, cz)
// holds voxels 16 cx .. 16 cx + 15 and so on. Up is +y, forward +z, right +x.
#pragma once

#include <cstdint>

#include "platform/engine/math.h"

namespace world {

struct Vector3d {
    double x = 0, y = 0, z = 0;
    friend Vector3d operator+(Vector3d a, Vector3d b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
    friend Vector3d operator-(Vector3d a, Vector3d b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
    friend Vector3d operator*(Vector3d a, double s) { return {a.x * s, a.y * s, a.z * s}; }
    friend bool operator==(Vector3d, Vector3d) = default;
};

// An axis-aligned box: centre and half-extents, as the engine gives renderer bounds.
struct Bounds {
    engine::Vector3 center;
    engine::Vector3 extents;
};

// Integer voxel or chunk coordinates.
struct Int3 {
    int32_t x = 0, y = 0, z = 0;
    friend bool operator==(Int3, Int3) = default;
};

// 0 means no voxel: an empty place, or a place in no loaded chunk.
using TypeIndex = uint16_t;

inline constexpr int kChunkSize = 16;
inline constexpr int kChunkVolume = kChunkSize * kChunkSize * kChunkSize;

// Index of voxel (x, y, z) of a chunk, each 0..15.
constexpr int voxel_index(int x, int y, int z) { return y * 256 + z * 16 + x; }

// Face directions, in the order the texture hooks are kept.
enum class FaceDirection : uint8_t { Top = 0, Bottom = 1, Back = 2, Forward = 3, Left = 4, Right = 5 };
inline constexpr int kFaceCount = 6;

// How a definition's voxels are drawn and how they hide their neighbours' faces.
//  Opaque: hides every neighbour face it touches. Cutout: drawn with alpha test (leaves),
//  Transparent: drawn blended (water); neither hides opaque faces, and both hide faces of their
//  own type. Custom: drawn by a model, not by the chunk mesh. Empty: never drawn.
enum class RenderType : uint8_t { Empty, Opaque, Cutout, Transparent, Custom };

struct Color32 {
    uint8_t r = 255, g = 255, b = 255, a = 255;
    friend bool operator==(Color32, Color32) = default;
};
Color32 to_color32(engine::Color color);

}  // namespace world
