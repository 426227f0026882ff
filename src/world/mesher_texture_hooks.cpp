// Texture hooks, asked once the faces are drawn: each face of a hooked definition and direction
// gets the layer the definition's hook chooses for it. The definition is the one the face was
// drawn for: the render hooks' answer where one replaced the voxel, else the stored type's. A
// definition with a batch hook is asked once per run of its faces that lie side by side in the
// mesh with one direction (the emitter draws one direction at a time, so runs are long); one
// without is asked face by face.
#include "world/mesher_internal.h"

namespace world::mesher_detail {
namespace {

// Padded index of the voxel of each face position (x | y << 4 | z << 8).
struct CellTable {
    std::array<uint16_t, 4096> cell;
    constexpr CellTable() : cell() {
        for (int p = 0; p < 4096; ++p) cell[static_cast<size_t>(p)] = static_cast<uint16_t>(pad_index((p & 15) + 1, ((p >> 4) & 15) + 1, ((p >> 8) & 15) + 1));
    }
};
constexpr CellTable kCells;

}  // namespace

void apply_texture_hooks(const MeshInput& in, const Scratch& s, const TypeIndex* types, ChunkMesh& mesh) {
    TextureBatch batch;
    batch.world = in.world;
    batch.origin = in.origin;
    ChunkFace* const faces = mesh.faces.data();
    const size_t count = mesh.faces.size();
    const bool any_override = !s.overrides.empty();
    // The padded index of a face's voxel, and whether a render hook replaced that voxel.
    auto cell = [](const ChunkFace& face) { return kCells.cell[face.position & 0xFFFu]; };
    auto overridden = [&](const ChunkFace& face) {
        const int p = face.position;
        return any_override && ((s.overridden[static_cast<size_t>(((p >> 4) & 15) * 16 + ((p >> 8) & 15))] >> ((p & 15) + 1)) & 1);
    };
    for (size_t i = 0; i < count;) {
        ChunkFace* face = &faces[i];
        const int pi = cell(*face);
        const bool replaced = overridden(*face);
        const VoxelDefinition* def = replaced ? find_override(s, pi) : in.definitions[types[pi]];
        const uint8_t f = face->face & 7;
        size_t n = 1;
        // Faces of the same stored type side by side (or, for replaced voxels, of the same
        // answer) and direction share the definition.
        if (!replaced) {
            const TypeIndex type = types[pi];
            while (i + n < count && (face[n].face & 7) == f && types[cell(face[n])] == type && !overridden(face[n])) ++n;
        }
        if (!def || !def->texture_hooks[f]) {
            i += n;
            continue;
        }
        if (const TextureBatchHook& batch_hook = def->texture_batch_hooks[f]) {
            while (i + n < count && (face[n].face & 7) == f && overridden(face[n]) && find_override(s, cell(face[n])) == def) ++n;
            batch.direction = static_cast<FaceDirection>(f);
            batch.faces = face;
            batch.count = n;
            batch_hook(batch);
        } else {
            for (size_t k = 0; k < n; ++k) {
                ChunkFace& one = face[k];
                const Vector3d position{static_cast<double>(in.origin.x + one.x()), static_cast<double>(in.origin.y + one.y()),
                                        static_cast<double>(in.origin.z + one.z())};
                one.layer = static_cast<uint16_t>(def->texture_hooks[f](*in.world, one.layer, position, 0));
            }
        }
        i += n;
    }
}

}  // namespace world::mesher_detail
