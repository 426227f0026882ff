#include "world/mesher.h"

#include <algorithm>
#include <bit>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "world/mesher_internal.h"

namespace world {
namespace {

using namespace mesher_detail;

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

// Portable bit count (no population-count instruction is assumed).
inline size_t bit_count(uint32_t v) {
    v = v - ((v >> 1) & 0x55555555u);
    v = (v & 0x33333333u) + ((v >> 2) & 0x33333333u);
    return static_cast<size_t>((((v + (v >> 4)) & 0x0F0F0F0Fu) * 0x01010101u) >> 24);
}

// Bit i + 1 set where a[i] == b[i], for i = 0..15: which of 16 voxels share a type. SSE2
// compares all 16 at once (it is in every x86-64).
inline uint32_t same_type(const TypeIndex* a, const TypeIndex* b) {
#if defined(__SSE2__)
    const __m128i lo = _mm_cmpeq_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a)),
                                       _mm_loadu_si128(reinterpret_cast<const __m128i*>(b)));
    const __m128i hi = _mm_cmpeq_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + 8)),
                                       _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + 8)));
    // Saturating packs keep each 16-bit all-ones or zero as one byte.
    return static_cast<uint32_t>(_mm_movemask_epi8(_mm_packs_epi16(lo, hi))) << 1;
#else
    uint32_t m = 0;
    for (int i = 0; i < 16; ++i) m |= static_cast<uint32_t>(a[i] == b[i]) << i;
    return m << 1;
#endif
}

// Face masks of every inner row.
bool cull_faces(const Drawn& in, Scratch& s) {
    uint32_t any_drawn = 0;
    for (int y = 1; y <= 16; ++y)
        for (int z = 1; z <= 16; ++z) any_drawn |= (in.opaque[pad_row(y, z)] | in.translucent[pad_row(y, z)]) & kInner;
    if (!any_drawn) return false;
    uint32_t any_face = 0;
    for (auto& r : s.face_rows) r.fill(0);
    // Notes which rows have faces in a direction, so the emitter visits only those.
    auto note = [&s](int f, int out) {
        s.face_rows[static_cast<size_t>(f)][static_cast<size_t>(out >> 6)] |= static_cast<uint64_t>(s.faces[f][out] != 0) << (out & 63);
    };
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
                for (int f = 0; f < kFaceCount; ++f) {
                    s.faces[f][out] = o & ~no[f];
                    any_face |= s.faces[f][out];
                    note(f, out);
                }
                continue;
            }
            const uint32_t nt[kFaceCount] = {in.translucent[row + kPad], in.translucent[row - kPad],
                                             in.translucent[row - 1], in.translucent[row + 1],
                                             in.translucent[row] << 1, in.translucent[row] >> 1};
            // Padded offsets of the neighbour row (or voxel) in each direction.
            static constexpr int kStep[kFaceCount] = {kPad * kPad, -kPad * kPad, -kPad, kPad, -1, 1};
            const TypeIndex* here = &in.types[static_cast<size_t>(row * kPad + 1)];
            for (int f = 0; f < kFaceCount; ++f) {
                uint32_t tr = t & ~no[f];
                // Translucent faces hide each other only between voxels of one type.
                if (tr & nt[f]) tr &= ~(nt[f] & same_type(here, here + kStep[f]));
                s.faces[f][out] = (o & ~no[f]) | tr;
                any_face |= s.faces[f][out];
                note(f, out);
            }
        }
    }
    return any_face != 0;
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

// Ambient occlusion and light weights of the four corners of a face, from which of the 8
// cells around the front voxel are opaque (bit = cell < 4 ? cell : cell - 1). Per corner k,
// bits 8k..8k+7: occlusion 0..3, then which of side 1, side 2 and diagonal add their light.
struct CornerTable {
    uint32_t entry[256];
    CornerTable() {
        const FaceTable& t = face_tables()[0];
        for (int mask = 0; mask < 256; ++mask) {
            auto solid = [&](int cell) { return (mask >> (cell < 4 ? cell : cell - 1)) & 1; };
            uint32_t e = 0;
            for (int k = 0; k < 4; ++k) {
                const int s1 = solid(t.side1[k]), s2 = solid(t.side2[k]);
                const int dg = solid(t.diagonal[k]) | (s1 & s2);
                const uint32_t ao = static_cast<uint32_t>(3 - (s1 + s2 + dg));
                const uint32_t add = static_cast<uint32_t>((!s1) | (!s2) << 1 | (!dg) << 2);
                e |= (ao | add << 2) << (8 * k);
            }
            entry[mask] = e;
        }
    }
};

// Light bytes (sunlight << 4 | torch) as two 16-bit lanes, so four can be summed at once; a
// table, as the blend looks up nine a face.
constexpr std::array<uint32_t, 256> kLanes = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t light = 0; light < 256; ++light) t[light] = (light >> 4) | (light & 15) << 16;
    return t;
}();

// For the 16 voxels x = 1..16 of a row: masks[x] gets bit b set where cell b in front of voxel
// x is opaque (cells[b], bit x), and the answer has bit x set where a cell that is not opaque
// has other light than the centre cell. Opaque cells take no part in the averages, so a face
// without such a cell (ground under the sky, a sunlit wall, a face beside a wall) has the
// centre's light at every corner. `light` is the row's first padded voxel.
inline uint32_t occlusion_masks(const uint32_t (&cells)[8], const uint8_t* light, const int (&light_delta)[9], uint8_t* masks) {
#if defined(__SSE2__)
    // Transposes the 8 rows of 16 bits into 16 bytes: bytes 0..7 of `packed` are the rows' bits
    // 1..8, bytes 8..15 their bits 9..16; shifting each 16-bit lane left by 7 - p brings bit p of
    // every byte to its top, where the byte mask reads it.
    const __m128i rows = _mm_setr_epi16(static_cast<short>(cells[0] >> 1), static_cast<short>(cells[1] >> 1),
                                        static_cast<short>(cells[2] >> 1), static_cast<short>(cells[3] >> 1),
                                        static_cast<short>(cells[4] >> 1), static_cast<short>(cells[5] >> 1),
                                        static_cast<short>(cells[6] >> 1), static_cast<short>(cells[7] >> 1));
    const __m128i packed = _mm_packus_epi16(_mm_and_si128(rows, _mm_set1_epi16(0xFF)), _mm_srli_epi16(rows, 8));
    auto take = [&](int p, uint32_t m) {
        masks[1 + p] = static_cast<uint8_t>(m);
        masks[9 + p] = static_cast<uint8_t>(m >> 8);
    };
    take(0, static_cast<uint32_t>(_mm_movemask_epi8(_mm_slli_epi16(packed, 7))));
    take(1, static_cast<uint32_t>(_mm_movemask_epi8(_mm_slli_epi16(packed, 6))));
    take(2, static_cast<uint32_t>(_mm_movemask_epi8(_mm_slli_epi16(packed, 5))));
    take(3, static_cast<uint32_t>(_mm_movemask_epi8(_mm_slli_epi16(packed, 4))));
    take(4, static_cast<uint32_t>(_mm_movemask_epi8(_mm_slli_epi16(packed, 3))));
    take(5, static_cast<uint32_t>(_mm_movemask_epi8(_mm_slli_epi16(packed, 2))));
    take(6, static_cast<uint32_t>(_mm_movemask_epi8(_mm_slli_epi16(packed, 1))));
    take(7, static_cast<uint32_t>(_mm_movemask_epi8(packed)));
    const uint8_t* first = light + 1;
    const __m128i centre = _mm_loadu_si128(reinterpret_cast<const __m128i*>(first + light_delta[4]));
    uint32_t uneven = 0;
    for (int b = 0; b < 8; ++b) {
        const __m128i cell = _mm_loadu_si128(reinterpret_cast<const __m128i*>(first + light_delta[b < 4 ? b : b + 1]));
        const uint32_t same = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(cell, centre)));
        uneven |= ~same & ~(cells[b] >> 1);
    }
    return (uneven & 0xFFFFu) << 1;
#else
    uint32_t uneven = 0;
    for (int x = 1; x <= 16; ++x) {
        uint32_t mask = 0, differs = 0;
        for (int b = 0; b < 8; ++b) {
            mask |= ((cells[b] >> x) & 1u) << b;
            differs |= static_cast<uint32_t>(light[x + light_delta[b < 4 ? b : b + 1]] != light[x + light_delta[4]]) << b;
        }
        masks[x] = static_cast<uint8_t>(mask);
        uneven |= static_cast<uint32_t>((differs & ~mask) != 0) << x;
    }
    return uneven;
#endif
}

// The same for voxel x alone.
inline uint32_t occlusion_mask(const uint32_t (&cells)[8], const uint8_t* light, const int (&light_delta)[9], int x, uint8_t* masks) {
    uint32_t mask = 0, differs = 0;
    const uint8_t centre = light[x + light_delta[4]];
    for (int b = 0; b < 8; ++b) {
        mask |= ((cells[b] >> x) & 1u) << b;
        differs |= static_cast<uint32_t>(light[x + light_delta[b < 4 ? b : b + 1]] != centre) << b;
    }
    masks[x] = static_cast<uint8_t>(mask);
    return static_cast<uint32_t>((differs & ~mask) != 0) << x;
}

// What the emitter needs of a definition for faces of one direction.
struct FaceKind {
    TypeIndex type = 0;
    bool valid = false;
    int8_t section = -1;   // -1: not drawn
    bool hooked = false;   // a texture hook chooses the layer
    bool tintable = false;
    uint16_t layer = 0;
};
constexpr int kKindCache = 64;

FaceKind face_kind(const VoxelDefinition* def, int f) {
    FaceKind k;
    k.valid = true;
    if (!def) return k;
    k.section = static_cast<int8_t>(kSection[static_cast<size_t>(def->render_type)]);
    k.hooked = static_cast<bool>(def->texture_hooks[static_cast<size_t>(f)]);
    k.tintable = def->tintable;
    k.layer = static_cast<uint16_t>(def->texture_index[static_cast<size_t>(f)]);
    return k;
}

struct Emitter {
    const MeshInput& in;
    const TypeIndex* types;    // as drawn
    Scratch& s;
    ChunkFace* opaque_out;     // into the mesh, sized for every face
    size_t opaque_count = 0;

    void run() {
        static const CornerTable corners;
        static constexpr uint32_t kInverse[5] = {0, 256, 128, 86, 64};
        static constexpr uint8_t kBitCount3[8] = {0, 1, 1, 2, 1, 2, 2, 3};
        VoxelDefinition* const* defs = in.definitions;
        const bool any_tint = !in.tints.empty();
        for (int f = 0; f < kFaceCount; ++f) {
            const FaceTable& ft = face_tables()[f];
            const FaceSpec& face_spec = kFaceSpecs[f];
            FaceKind kinds[kKindCache] = {};
            int row_delta[8], bit_delta[8], light_delta[9];
            for (int c = 0, b = 0; c < 9; ++c) {
                light_delta[c] = ft.front + ft.cell_delta[c];
                if (c == 4) continue;
                row_delta[b] = ft.cell_row[c] + face_spec.n.y * kPad + face_spec.n.z;
                bit_delta[b] = ft.cell_bit[c] + face_spec.n.x;
                ++b;
            }
            // Visit only rows with faces: most rows have none in most directions.
            uint64_t rows[4];
            for (int w = 0; w < 4; ++w) rows[w] = s.face_rows[static_cast<size_t>(f)][static_cast<size_t>(w)];
            for (int word = 0; word < 4; ++word)
            while (rows[word]) {
                const int out = word * 64 + std::countr_zero(rows[word]);
                rows[word] &= rows[word] - 1;
                uint32_t bits = s.faces[f][out];
                const int y = out / 16 + 1, z = out % 16 + 1;
                const int row = pad_row(y, z);
                const uint32_t overridden = s.overridden[static_cast<size_t>(out)];
                // Bit x of cells[b]: whether cell b in front of voxel x is opaque.
                uint32_t cells[8];
                for (int b = 0; b < 8; ++b)
                    cells[b] = (in.opaque[static_cast<size_t>(row + row_delta[b])] << 2) >> (bit_delta[b] + 2);
                // For the whole row at once: each voxel's 8-cell occlusion mask, and which
                // voxels have a lit cell whose light differs from the centre's; for the voxel
                // alone when it has the row's only face (most side faces), which is cheaper.
                uint8_t masks[kPad];
                const uint8_t* row_light = &in.light[static_cast<size_t>(row * kPad)];
                const uint32_t uneven = (bits & (bits - 1)) == 0 ? occlusion_mask(cells, row_light, light_delta, std::countr_zero(bits), masks)
                                                                 : occlusion_masks(cells, row_light, light_delta, masks);
                while (bits) {
                    const int x = std::countr_zero(bits);
                    bits &= bits - 1;
                    const int pi = row * kPad + x;
                    // What a face needs of its definition, from a small cache per direction: the
                    // definitions themselves are large and spread over memory.
                    FaceKind kind;
                    const VoxelDefinition* def;
                    const TypeIndex type = types[static_cast<size_t>(pi)];
                    if ((overridden >> x) & 1) {
                        def = find_override(s, pi);
                        kind = face_kind(def, f);
                    } else {
                        FaceKind& cached = kinds[type & (kKindCache - 1)];
                        if (cached.type != type || !cached.valid) {
                            cached = face_kind(defs[type], f);
                            cached.type = type;
                        }
                        kind = cached;
                        def = defs[type];
                    }
                    if (kind.section < 0) continue;
                    const int section = kind.section;
                    const int layer = kind.layer;
                    if (kind.hooked) {
                        const size_t index = section == 0 ? opaque_count : s.sections[static_cast<size_t>(section)].size();
                        s.hooked_faces.push_back({static_cast<uint32_t>(index), static_cast<uint8_t>(section), def});
                    }
                    Color32 tint{};
                    if (any_tint && kind.tintable) tint = tint_of(in, voxel_index(x - 1, y - 1, z - 1));

                    const uint32_t mask = masks[x];
                    uint32_t ao[4], lit[4];
                    const uint8_t* front = &in.light[static_cast<size_t>(pi)];
                    const uint8_t centre = front[light_delta[4]];
                    if (!((uneven >> x) & 1)) {
                        const uint32_t entry = corners.entry[mask];
                        for (int k = 0; k < 4; ++k) {
                            ao[k] = (entry >> (8 * k)) & 3;
                            lit[k] = centre;
                        }
                    } else {
                        uint32_t cell[9];
                        for (int c = 0; c < 9; ++c) cell[c] = kLanes[front[light_delta[c]]];
                        const uint32_t entry = corners.entry[mask];
                        for (int k = 0; k < 4; ++k) {
                            const uint32_t e = entry >> (8 * k);
                            const uint32_t add = e >> 2;
                            ao[k] = e & 3;
                            const uint32_t sum = cell[4] + (cell[ft.side1[k]] & (0u - (add & 1))) +
                                                 (cell[ft.side2[k]] & (0u - ((add >> 1) & 1))) +
                                                 (cell[ft.diagonal[k]] & (0u - ((add >> 2) & 1)));
                            const uint32_t avg = sum * kInverse[1 + kBitCount3[add & 7]];
                            lit[k] = ((avg >> 8) & 0xFF) << 4 | ((avg >> 24) & 0xFF);
                        }
                    }
                    ChunkFace face;
                    face.position = static_cast<uint16_t>((x - 1) | (y - 1) << 4 | (z - 1) << 8 | 15 << 12);
                    face.layer = static_cast<uint16_t>(layer);
                    // Split the quad along the diagonal whose corners are less occluded.
                    face.face = static_cast<uint8_t>(f | (ao[0] + ao[2] < ao[1] + ao[3] ? 8 : 0));
                    face.ao = static_cast<uint8_t>(ao[0] | ao[1] << 2 | ao[2] << 4 | ao[3] << 6);
                    face.light = {static_cast<uint8_t>(lit[0]), static_cast<uint8_t>(lit[1]), static_cast<uint8_t>(lit[2]),
                                  static_cast<uint8_t>(lit[3])};
                    face.tint = tint;
                    if (section == 2) {
                        const int level = in.water[static_cast<size_t>(voxel_index(x - 1, y - 1, z - 1))];
                        // A lower surface, unless water of the same kind lies on top.
                        if (level > 0 && level < 15 && types[pi + kPad * kPad] != types[pi])
                            face.position = static_cast<uint16_t>((face.position & 0x0FFF) | level << 12);
                    }
                    if (section == 0) opaque_out[opaque_count++] = face;
                    else s.sections[static_cast<size_t>(section)].push_back(face);
                }
            }
        }
    }
};

}  // namespace

ChunkMesh build_mesh(const MeshInput& in) {
    thread_local Scratch scratch;
    Scratch& s = scratch;
    ChunkMesh mesh;
    s.overrides.clear();
    s.overridden.fill(0);
    Drawn drawn{in.types.data(), in.opaque.data(), in.translucent.data()};
    if (in.any_render_hook && in.has_wide && apply_render_hooks(in, s))
        drawn = {s.types.data(), s.opaque.data(), s.translucent.data()};
    if (!cull_faces(drawn, s)) return mesh;
    size_t faces = 0;
    for (size_t f = 0; f < kFaceCount; ++f)
        for (size_t w = 0; w < 4; ++w)
            for (uint64_t rows = s.face_rows[f][w]; rows; rows &= rows - 1)
                faces += bit_count(s.faces[f][w * 64 + static_cast<size_t>(std::countr_zero(rows))]);
    s.sections[1].clear();
    s.sections[2].clear();
    s.hooked_faces.clear();
    mesh.faces.resize(faces);
    Emitter e{in, drawn.types, s, mesh.faces.data()};
    e.run();
    mesh.faces.resize(e.opaque_count);
    mesh.section_quads[0] = static_cast<uint32_t>(e.opaque_count);
    for (size_t i = 1; i < 3; ++i) {
        mesh.section_quads[i] = static_cast<uint32_t>(s.sections[i].size());
        mesh.faces.insert(mesh.faces.end(), s.sections[i].begin(), s.sections[i].end());
    }
    if (!s.hooked_faces.empty()) apply_texture_hooks(in, s, mesh);
    return mesh;
}

const std::array<std::array<FaceCorner, 4>, kFaceCount>& face_corners() {
    static const std::array<std::array<FaceCorner, 4>, kFaceCount> corners = [] {
        std::array<std::array<FaceCorner, 4>, kFaceCount> out{};
        for (int f = 0; f < kFaceCount; ++f)
            for (int k = 0; k < 4; ++k) {
                const FaceTable& t = face_tables()[static_cast<size_t>(f)];
                out[static_cast<size_t>(f)][static_cast<size_t>(k)] = {
                    static_cast<uint8_t>(t.corner[k][0] / 256), static_cast<uint8_t>(t.corner[k][1] / 256),
                    static_cast<uint8_t>(t.corner[k][2] / 256), t.uv[k][0], t.uv[k][1]};
            }
        return out;
    }();
    return corners;
}

std::vector<ChunkVertex> ChunkMesh::vertices() const {
    std::vector<ChunkVertex> out;
    out.reserve(faces.size() * 4);
    for (const ChunkFace& face : faces) {
        const auto& corners = face_corners()[static_cast<size_t>(face.face & 7)];
        const int flip = (face.face >> 3) & 1;
        const int height = ((face.position >> 12) + 1) * 16;   // of a full block: 256
        for (int q = 0; q < 4; ++q) {
            const int k = (q + flip) & 3;
            const FaceCorner& c = corners[static_cast<size_t>(k)];
            ChunkVertex v;
            v.x = static_cast<uint16_t>((face.x() + c.x) * 256);
            v.y = static_cast<uint16_t>(face.y() * 256 + c.y * height);
            v.z = static_cast<uint16_t>((face.z() + c.z) * 256);
            v.face = face.direction();
            v.ao = static_cast<uint8_t>(face.corner_ao(k));
            v.light = face.light[static_cast<size_t>(k)];
            v.layer = face.layer;
            v.u = c.u;
            v.v = c.v;
            v.tint = face.tint;
            out.push_back(v);
        }
    }
    return out;
}

}  // namespace world
