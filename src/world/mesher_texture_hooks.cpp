// Texture hooks, asked once the faces are drawn: each noted face gets the layer its
// definition's hook chooses for that face's direction and voxel.
#include "world/mesher_internal.h"

namespace world::mesher_detail {

void apply_texture_hooks(const MeshInput& in, const Scratch& s, ChunkMesh& mesh) {
    size_t first[3] = {0, mesh.section_quads[0], mesh.section_quads[0] + mesh.section_quads[1]};
    for (const Scratch::HookedFace& hooked : s.hooked_faces) {
        ChunkFace& face = mesh.faces[first[hooked.section] + hooked.index];
        const size_t f = static_cast<size_t>(face.face & 7);
        const Vector3d position{static_cast<double>(in.origin.x + face.x()), static_cast<double>(in.origin.y + face.y()),
                                static_cast<double>(in.origin.z + face.z())};
        face.layer = static_cast<uint16_t>(hooked.def->texture_hooks[f](*in.world, face.layer, position, 0));
    }
}

}  // namespace world::mesher_detail
