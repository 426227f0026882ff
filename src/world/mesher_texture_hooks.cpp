// Texture hooks, asked once the faces are drawn: each noted face gets the layer its
// definition's hook chooses for that face's direction and voxel. A definition with a batch hook
// is asked once per run of its faces that lie side by side in the mesh with one direction (the
// emitter draws one direction at a time, so runs are long); one without is asked face by face.
#include "world/mesher_internal.h"

namespace world::mesher_detail {

void apply_texture_hooks(const MeshInput& in, const Scratch& s, ChunkMesh& mesh) {
    const size_t first[3] = {0, mesh.section_quads[0], mesh.section_quads[0] + mesh.section_quads[1]};
    const Scratch::HookedFace* hooked = s.hooked_faces.data();
    const size_t count = s.hooked_faces.size();
    TextureBatch batch;
    batch.world = in.world;
    batch.origin = in.origin;
    for (size_t i = 0; i < count;) {
        const Scratch::HookedFace& h = hooked[i];
        ChunkFace* face = &mesh.faces[first[h.section] + h.index];
        const uint8_t f = face->face & 7;
        if (const TextureBatchHook& batch_hook = h.def->texture_batch_hooks[f]) {
            size_t n = 1;
            while (i + n < count && hooked[i + n].def == h.def && hooked[i + n].section == h.section &&
                   hooked[i + n].index == h.index + n && (face[n].face & 7) == f)
                ++n;
            batch.direction = static_cast<FaceDirection>(f);
            batch.faces = face;
            batch.count = n;
            batch_hook(batch);
            i += n;
            continue;
        }
        const Vector3d position{static_cast<double>(in.origin.x + face->x()), static_cast<double>(in.origin.y + face->y()),
                                static_cast<double>(in.origin.z + face->z())};
        face->layer = static_cast<uint16_t>(h.def->texture_hooks[f](*in.world, face->layer, position, 0));
        ++i;
    }
}

}  // namespace world::mesher_detail
