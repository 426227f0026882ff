#include "world/mesher.h"

#include <bit>

namespace world {
namespace {

constexpr uint32_t kInner = 0x1FFFEu;   // padded x = 1..16

struct Offset {
    int x, y, z;
};

// Per face: its normal, the two tangents of its quad (u x v = normal) and the quad's base
// corner. Corners are base, base+u, base+u+v, base+v: counter-clockwise seen from outside.
struct FaceSpec {
    Offset n, u, v, base;
};
constexpr FaceSpec kFaceSpecs[kFaceCount] = {
    {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}},     // Top
    {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}, {0, 0, 0}},    // Bottom
    {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}, {0, 0, 0}},    // Back
    {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},     // Forward
    {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}, {0, 0, 0}},    // Left
    {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}},     // Right
};

struct FaceTable {
    int front;                 // padded index delta to the voxel in front of the face
    int cell_delta[9];         // 3 x 3 cells of the front plane, (i, j) in u, v: (j+1)*3 + (i+1)
    int cell_row[9];           // their occupancy-row delta
    int cell_bit[9];           // and bit delta
    uint16_t corner[4][3];     // corner positions in 1/256 voxel
    uint8_t uv[4][2];
    uint8_t side1[4], side2[4], diagonal[4];   // cells beside and across each corner
};

FaceTable make_face_table(int f) {
    const FaceSpec& s = kFaceSpecs[f];
    FaceTable t{};
    auto delta = [](int x, int y, int z) { return (y * kPad + z) * kPad + x; };
    t.front = delta(s.n.x, s.n.y, s.n.z);
    for (int j = -1; j <= 1; ++j) {
        for (int i = -1; i <= 1; ++i) {
            int c = (j + 1) * 3 + (i + 1);
            int x = i * s.u.x + j * s.v.x, y = i * s.u.y + j * s.v.y, z = i * s.u.z + j * s.v.z;
            t.cell_delta[c] = delta(x, y, z);
            t.cell_row[c] = y * kPad + z;
            t.cell_bit[c] = x;
        }
    }
    // Picture axes: on side faces right is up x normal and down is -y; on top and bottom faces
    // right is +x and down is +z (top) or -z (bottom).
    Offset right = f == 0 || f == 1 ? Offset{1, 0, 0} : Offset{s.n.z, 0, -s.n.x};
    for (int k = 0; k < 4; ++k) {
        int a = (k == 1 || k == 2), b = (k == 2 || k == 3);
        int cx = s.base.x + a * s.u.x + b * s.v.x;
        int cy = s.base.y + a * s.u.y + b * s.v.y;
        int cz = s.base.z + a * s.u.z + b * s.v.z;
        t.corner[k][0] = static_cast<uint16_t>(cx * 256);
        t.corner[k][1] = static_cast<uint16_t>(cy * 256);
        t.corner[k][2] = static_cast<uint16_t>(cz * 256);
        int r = cx * right.x + cz * right.z;
        int u_tex = (right.x + right.z) < 0 ? r + 1 : r;
        int v_tex = f == 0 ? cz : f == 1 ? 1 - cz : 1 - cy;
        t.uv[k][0] = static_cast<uint8_t>(u_tex * 16);
        t.uv[k][1] = static_cast<uint8_t>(v_tex * 16);
        int su = a ? 1 : -1, sv = b ? 1 : -1;
        t.side1[k] = static_cast<uint8_t>(1 * 3 + (su + 1));
        t.side2[k] = static_cast<uint8_t>((sv + 1) * 3 + 1);
        t.diagonal[k] = static_cast<uint8_t>((sv + 1) * 3 + (su + 1));
    }
    return t;
}

const std::array<FaceTable, kFaceCount>& face_tables() {
    static const std::array<FaceTable, kFaceCount> tables = [] {
        std::array<FaceTable, kFaceCount> t{};
        for (int f = 0; f < kFaceCount; ++f) t[f] = make_face_table(f);
        return t;
    }();
    return tables;
}

// Neighbour offsets in the order of the render hook's arguments after the definition.
constexpr Offset kHookNeighbours[26] = {
    {0, 1, 0}, {0, -1, 0},                                         // top, bottom centre
    {-1, 0, -1}, {0, 0, -1}, {1, 0, -1}, {-1, 0, 0}, {1, 0, 0},      // back-left .. right
    {-1, 0, 1}, {0, 0, 1}, {1, 0, 1},                               // forward-left .. right
    {-1, 1, -1}, {0, 1, -1}, {1, 1, -1}, {-1, 1, 0}, {1, 1, 0},      // top back-left .. right
    {-1, 1, 1}, {0, 1, 1}, {1, 1, 1},                               // top forward-left .. right
    {-1, -1, -1}, {0, -1, -1}, {1, -1, -1}, {-1, -1, 0}, {1, -1, 0}, // bottom back-left .. right
    {-1, -1, 1}, {0, -1, 1}, {1, -1, 1},                            // bottom forward-left .. right
};

struct Scratch {
    std::array<std::vector<ChunkVertex>, 3> sections;
    std::array<std::array<uint32_t, 256>, kFaceCount> faces;   // inner row (y-1)*16 + (z-1)
    std::array<uint32_t, 256> overridden;
    std::vector<std::pair<int, const VoxelDefinition*>> overrides;   // padded index, ascending
};

int section_of(RenderType type) {
    switch (type) {
        case RenderType::Opaque: return 0;
        case RenderType::Cutout: return 1;
        case RenderType::Transparent: return 2;
        default: return -1;
    }
}

bool single_translucent_type(const MeshInput& in) {
    TypeIndex first = 0;
    for (int row = 0; row < kPad * kPad; ++row) {
        uint32_t bits = in.translucent[row];
        while (bits) {
            int x = std::countr_zero(bits);
            bits &= bits - 1;
            TypeIndex t = in.types[static_cast<size_t>(row * kPad + x)];
            if (first == 0) first = t;
            else if (t != first) return false;
        }
    }
    return true;
}

// Face masks of every inner row, before hooks.
void cull_faces(const MeshInput& in, Scratch& s) {
    const bool one_translucent = single_translucent_type(in);
    for (int y = 1; y <= 16; ++y) {
        for (int z = 1; z <= 16; ++z) {
            const int row = pad_row(y, z);
            const int out = (y - 1) * 16 + (z - 1);
            const uint32_t o = in.opaque[row] & kInner;
            const uint32_t t = in.translucent[row] & kInner;
            if ((o | t) == 0) {
                for (auto& f : s.faces) f[out] = 0;
                continue;
            }
            const uint32_t no[kFaceCount] = {in.opaque[row + kPad], in.opaque[row - kPad], in.opaque[row - 1],
                                             in.opaque[row + 1], in.opaque[row] << 1, in.opaque[row] >> 1};
            if (t == 0) {
                for (int f = 0; f < kFaceCount; ++f) s.faces[f][out] = o & ~no[f];
                continue;
            }
            const uint32_t nt[kFaceCount] = {in.translucent[row + kPad], in.translucent[row - kPad],
                                             in.translucent[row - 1], in.translucent[row + 1],
                                             in.translucent[row] << 1, in.translucent[row] >> 1};
            for (int f = 0; f < kFaceCount; ++f) {
                uint32_t tr = t & ~no[f];
                if (one_translucent) {
                    tr &= ~nt[f];
                } else {
                    // Translucent faces hide each other only between voxels of one type.
                    uint32_t both = tr & nt[f];
                    const int front = face_tables()[f].front;
                    while (both) {
                        int x = std::countr_zero(both);
                        both &= both - 1;
                        size_t i = static_cast<size_t>(row * kPad + x);
                        if (in.types[i] == in.types[i + front]) tr &= ~(1u << x);
                    }
                }
                s.faces[f][out] = (o & ~no[f]) | tr;
            }
        }
    }
}

// Asks the render hooks of visible hooked voxels; hides or re-dresses them.
void apply_render_hooks(const MeshInput& in, Scratch& s) {
    s.overrides.clear();
    s.overridden.fill(0);
    VoxelDefinition* const* defs = in.definitions;
    for (int out = 0; out < 256; ++out) {
        uint32_t visible = s.faces[0][out] | s.faces[1][out] | s.faces[2][out] | s.faces[3][out] |
                           s.faces[4][out] | s.faces[5][out];
        const int y = out / 16 + 1, z = out % 16 + 1;
        while (visible) {
            const int x = std::countr_zero(visible);
            visible &= visible - 1;
            const int pi = pad_index(x, y, z);
            VoxelDefinition* vd = defs[in.types[static_cast<size_t>(pi)]];
            if (!vd || !vd->render_hook) continue;
            int n[26];
            for (int k = 0; k < 26; ++k) {
                const Offset& o = kHookNeighbours[k];
                n[k] = in.types[static_cast<size_t>(pi + (o.y * kPad + o.z) * kPad + o.x)];
            }
            const Vector3d position{static_cast<double>(in.origin.x + x - 1), static_cast<double>(in.origin.y + y - 1),
                                    static_cast<double>(in.origin.z + z - 1)};
            VoxelDefinition* shown = vd->render_hook(position, vd, n[0], n[1], n[2], n[3], n[4], n[5], n[6], n[7],
                                                     n[8], n[9], n[10], n[11], n[12], n[13], n[14], n[15], n[16],
                                                     n[17], n[18], n[19], n[20], n[21], n[22], n[23], n[24], n[25]);
            if (shown == vd) continue;
            if (!shown || section_of(shown->render_type) < 0) {
                for (auto& f : s.faces) f[out] &= ~(1u << x);
                continue;
            }
            s.overridden[static_cast<size_t>(out)] |= 1u << x;
            s.overrides.emplace_back(pi, shown);
        }
    }
}

Color32 tint_of(const MeshInput& in, int chunk_index) {
    size_t lo = 0, hi = in.tints.size();
    while (lo < hi) {
        size_t mid = (lo + hi) / 2;
        if (in.tints[mid].first < chunk_index) lo = mid + 1;
        else hi = mid;
    }
    if (lo < in.tints.size() && in.tints[lo].first == chunk_index) return in.tints[lo].second;
    return {};
}

const VoxelDefinition* find_override(const Scratch& s, int pi) {
    size_t lo = 0, hi = s.overrides.size();
    while (lo < hi) {
        size_t mid = (lo + hi) / 2;
        if (s.overrides[mid].first < pi) lo = mid + 1;
        else hi = mid;
    }
    return s.overrides[lo].second;
}

void emit_faces(const MeshInput& in, Scratch& s) {
    VoxelDefinition* const* defs = in.definitions;
    const bool any_tint = !in.tints.empty();
    for (int f = 0; f < kFaceCount; ++f) {
        const FaceTable& ft = face_tables()[f];
        for (int out = 0; out < 256; ++out) {
            uint32_t bits = s.faces[f][out];
            if (!bits) continue;
            const int y = out / 16 + 1, z = out % 16 + 1;
            while (bits) {
                const int x = std::countr_zero(bits);
                bits &= bits - 1;
                const int pi = pad_index(x, y, z);
                const VoxelDefinition* def = (s.overridden[static_cast<size_t>(out)] >> x) & 1
                                                 ? find_override(s, pi)
                                                 : defs[in.types[static_cast<size_t>(pi)]];
                if (!def) continue;
                const int section = section_of(def->render_type);
                if (section < 0) continue;
                int layer = def->texture_index[static_cast<size_t>(f)];
                if (def->texture_hooks[static_cast<size_t>(f)]) {
                    const Vector3d position{static_cast<double>(in.origin.x + x - 1),
                                            static_cast<double>(in.origin.y + y - 1),
                                            static_cast<double>(in.origin.z + z - 1)};
                    layer = def->texture_hooks[static_cast<size_t>(f)](layer, position, 0);
                }
                Color32 tint{};
                if (any_tint && def->tintable) tint = tint_of(in, voxel_index(x - 1, y - 1, z - 1));

                // The front plane: light of its 9 cells, and which of the 8 around the centre
                // are opaque.
                const int fi = pi + ft.front;
                const int fx = x + kFaceSpecs[f].n.x, fy = y + kFaceSpecs[f].n.y, fz = z + kFaceSpecs[f].n.z;
                const int front_row = pad_row(fy, fz);
                uint8_t light[9];
                bool solid[9];
                for (int c = 0; c < 9; ++c) {
                    light[c] = in.light[static_cast<size_t>(fi + ft.cell_delta[c])];
                    solid[c] = (in.opaque[static_cast<size_t>(front_row + ft.cell_row[c])] >> (fx + ft.cell_bit[c])) & 1;
                }
                uint8_t ao[4], lit[4];
                for (int k = 0; k < 4; ++k) {
                    const bool s1 = solid[ft.side1[k]], s2 = solid[ft.side2[k]];
                    const bool dg = solid[ft.diagonal[k]] || (s1 && s2);
                    ao[k] = static_cast<uint8_t>(s1 && s2 ? 0 : 3 - (s1 + s2 + dg));
                    int sun = light[4] >> 4, torch = light[4] & 15, count = 1;
                    if (!s1) sun += light[ft.side1[k]] >> 4, torch += light[ft.side1[k]] & 15, ++count;
                    if (!s2) sun += light[ft.side2[k]] >> 4, torch += light[ft.side2[k]] & 15, ++count;
                    if (!dg) sun += light[ft.diagonal[k]] >> 4, torch += light[ft.diagonal[k]] & 15, ++count;
                    static constexpr int kInverse[5] = {0, 256, 128, 86, 64};
                    lit[k] = static_cast<uint8_t>(((sun * kInverse[count]) >> 8) << 4 | ((torch * kInverse[count]) >> 8));
                }
                // Split the quad along the diagonal whose corners are less occluded.
                const int first = ao[0] + ao[2] < ao[1] + ao[3] ? 1 : 0;
                const uint16_t px = static_cast<uint16_t>((x - 1) * 256), py = static_cast<uint16_t>((y - 1) * 256),
                               pz = static_cast<uint16_t>((z - 1) * 256);
                auto& buffer = s.sections[static_cast<size_t>(section)];
                const size_t at = buffer.size();
                buffer.resize(at + 4);
                ChunkVertex* v = buffer.data() + at;
                for (int q = 0; q < 4; ++q) {
                    const int k = (q + first) & 3;
                    v[q].x = static_cast<uint16_t>(px + ft.corner[k][0]);
                    v[q].y = static_cast<uint16_t>(py + ft.corner[k][1]);
                    v[q].z = static_cast<uint16_t>(pz + ft.corner[k][2]);
                    v[q].face_ao = static_cast<uint8_t>(f | ao[k] << 3);
                    v[q].light = lit[k];
                    v[q].layer = static_cast<uint16_t>(layer);
                    v[q].u = ft.uv[k][0];
                    v[q].v = ft.uv[k][1];
                    v[q].tint = tint;
                }
            }
        }
    }
}

}  // namespace

ChunkMesh build_mesh(const MeshInput& in) {
    thread_local Scratch scratch;
    Scratch& s = scratch;
    for (auto& section : s.sections) {
        section.clear();
        if (section.capacity() == 0) section.reserve(4096);
    }
    cull_faces(in, s);
    apply_render_hooks(in, s);
    emit_faces(in, s);

    ChunkMesh mesh;
    mesh.vertices.reserve(s.sections[0].size() + s.sections[1].size() + s.sections[2].size());
    for (size_t i = 0; i < 3; ++i) {
        mesh.section_quads[i] = static_cast<uint32_t>(s.sections[i].size() / 4);
        mesh.vertices.insert(mesh.vertices.end(), s.sections[i].begin(), s.sections[i].end());
    }
    return mesh;
}

}  // namespace world
