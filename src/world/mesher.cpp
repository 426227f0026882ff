#include "world/mesher.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>
#include <utility>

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

constexpr FaceTable make_face_table(int f) {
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


// Per direction, what the emitter reads around a face, as constants: the occupancy row and bit
// offsets of the 8 cells of the front plane (cell order of FaceTable without the centre), and
// the light index offsets of all 9 from the voxel itself.
struct DirectionCells {
    int row_delta[8];
    int bit_delta[8];
    int light_delta[9];
};

constexpr DirectionCells direction_cells(int f) {
    const FaceTable t = make_face_table(f);
    const FaceSpec& face_spec = kFaceSpecs[f];
    DirectionCells d{};
    for (int c = 0, b = 0; c < 9; ++c) {
        d.light_delta[c] = t.front + t.cell_delta[c];
        if (c == 4) continue;
        d.row_delta[b] = t.cell_row[c] + face_spec.n.y * kPad + face_spec.n.z;
        d.bit_delta[b] = t.cell_bit[c] + face_spec.n.x;
        ++b;
    }
    return d;
}

// A row shifted so that bit x holds bit x + delta (delta is -2..2).
template <int Delta>
constexpr uint32_t shifted(uint32_t row) {
    if constexpr (Delta >= 0) return row >> Delta;
    else return row << -Delta;
}

// Calls fn(std::integral_constant<int, I>) for I = 0 .. N-1: indices into the constant tables
// stay constants the compiler folds into the loads.
template <int N, typename Fn>
inline void unrolled(Fn&& fn) {
    [&]<int... I>(std::integer_sequence<int, I...>) { (fn(std::integral_constant<int, I>{}), ...); }(std::make_integer_sequence<int, N>{});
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

// Occupancy-row offset of the neighbour row in each direction, and the type-index offset of the
// neighbour voxel.
constexpr int kRowStep[kFaceCount] = {kPad, -kPad, -1, 1, 0, 0};
constexpr int kTypeStep[kFaceCount] = {kPad * kPad, -kPad * kPad, -kPad, kPad, -1, 1};

// Faces of every direction for every inner row: an opaque voxel has a face where its neighbour
// is not opaque; a translucent one also, unless the neighbour is translucent of the same type.
// Four rows (z .. z+3 of one y) at a time with SSE2, all six directions from the same loads;
// rows of faces are noted in face_rows so the emitter visits only those.
template <bool AnyTranslucent>
void cull_all(const Drawn& in, Scratch& s) {
    // Translucent faces of row `row` (output `out`) in direction f that face a translucent
    // neighbour: kept only where the neighbour's type differs.
    auto cull_same_type = [&](int f, int row, int out, uint32_t touching) {
        const TypeIndex* here = &in.types[static_cast<size_t>(row * kPad + 1)];
        s.faces[static_cast<size_t>(f)][static_cast<size_t>(out)] &= ~(touching & same_type(here, here + kTypeStep[f]));
    };
    for (int y = 1; y <= 16; ++y) {
        uint32_t filled[kFaceCount] = {};   // bit per row of the four quads: has faces
        for (int q = 0; q < 4; ++q) {
            const int row = pad_row(y, 1 + 4 * q);
            const int out = (y - 1) * 16 + 4 * q;
#if defined(__SSE2__)
            auto load = [](const uint32_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
            auto neighbours = [&](const uint32_t* rows, __m128i here, __m128i (&next)[kFaceCount]) {
                for (int f = 0; f < 4; ++f) next[f] = load(rows + row + kRowStep[f]);
                next[4] = _mm_slli_epi32(here, 1);
                next[5] = _mm_srli_epi32(here, 1);
            };
            const __m128i inner = _mm_set1_epi32(static_cast<int>(kInner));
            const __m128i zero = _mm_setzero_si128();
            const __m128i opaque = load(in.opaque + row);
            __m128i next_opaque[kFaceCount], face[kFaceCount];
            neighbours(in.opaque, opaque, next_opaque);
            for (int f = 0; f < kFaceCount; ++f) face[f] = _mm_andnot_si128(next_opaque[f], _mm_and_si128(opaque, inner));
            const __m128i translucent = AnyTranslucent ? load(in.translucent + row) : zero;
            if (AnyTranslucent && _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(translucent, inner), zero)) != 0xFFFF) {
                __m128i next_translucent[kFaceCount];
                neighbours(in.translucent, translucent, next_translucent);
                for (int f = 0; f < kFaceCount; ++f) {
                    const __m128i seen = _mm_andnot_si128(next_opaque[f], _mm_and_si128(translucent, inner));
                    const __m128i touching = _mm_and_si128(seen, next_translucent[f]);
                    face[f] = _mm_or_si128(face[f], seen);
                    if (_mm_movemask_epi8(_mm_cmpeq_epi32(touching, zero)) == 0xFFFF) continue;
                    alignas(16) uint32_t t[4];
                    _mm_store_si128(reinterpret_cast<__m128i*>(t), touching);
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(s.faces[static_cast<size_t>(f)].data() + out), face[f]);
                    for (int i = 0; i < 4; ++i)
                        if (t[i]) cull_same_type(f, row + i, out + i, t[i]);
                    face[f] = load(s.faces[static_cast<size_t>(f)].data() + out);
                }
            }
            for (int f = 0; f < kFaceCount; ++f) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(s.faces[static_cast<size_t>(f)].data() + out), face[f]);
                const int empty = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(face[f], zero)));
                filled[f] |= static_cast<uint32_t>(~empty & 15) << (4 * q);
            }
#else
            auto neighbour = [](const uint32_t* rows, int r, int f) {
                return f == 4 ? rows[r] << 1 : f == 5 ? rows[r] >> 1 : rows[r + kRowStep[f]];
            };
            for (int i = 0; i < 4; ++i)
                for (int f = 0; f < kFaceCount; ++f) {
                    uint32_t& face = s.faces[static_cast<size_t>(f)][static_cast<size_t>(out + i)];
                    const uint32_t next_opaque = neighbour(in.opaque, row + i, f);
                    face = in.opaque[row + i] & kInner & ~next_opaque;
                    if (AnyTranslucent) {
                        const uint32_t seen = in.translucent[row + i] & kInner & ~next_opaque;
                        face |= seen;
                        if (const uint32_t touching = seen & neighbour(in.translucent, row + i, f)) cull_same_type(f, row + i, out + i, touching);
                    }
                    filled[f] |= static_cast<uint32_t>(face != 0) << (4 * q + i);
                }
#endif
        }
        for (int f = 0; f < kFaceCount; ++f)
            s.face_rows[static_cast<size_t>(f)][static_cast<size_t>((y - 1) >> 2)] |= static_cast<uint64_t>(filled[f]) << (16 * ((y - 1) & 3));
    }
}

// Face masks of every inner row; answers whether there is any face.
bool cull_faces(const Drawn& in, Scratch& s) {
    uint32_t any_drawn = 0, any_translucent = 0;
    for (int y = 1; y <= 16; ++y)
        for (int z = 1; z <= 16; ++z) {
            any_drawn |= in.opaque[pad_row(y, z)];
            any_translucent |= in.translucent[pad_row(y, z)];
        }
    if (((any_drawn | any_translucent) & kInner) == 0) return false;
    for (auto& r : s.face_rows) r.fill(0);
    if (any_translucent & kInner) cull_all<true>(in, s);
    else cull_all<false>(in, s);
    uint64_t any_face = 0;
    for (const auto& rows : s.face_rows)
        for (uint64_t w : rows) any_face |= w;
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

}  // namespace

const VoxelDefinition* mesher_detail::find_override(const Scratch& s, int pi) {
    size_t lo = 0, hi = s.overrides.size();
    while (lo < hi) {
        size_t mid = (lo + hi) / 2;
        if (s.overrides[mid].first < pi) lo = mid + 1;
        else hi = mid;
    }
    return s.overrides[lo].second;
}

namespace {

// The face record's direction-independent bits, from which of the 8 cells around the front
// voxel are opaque (bit = cell < 4 ? cell : cell - 1): the occlusion of each corner (0..3, from
// its two sides and diagonal; two opaque sides hide the diagonal) and the flag that splits the
// quad along the diagonal whose corners are less occluded.
struct CornerTable {
    uint64_t record[256];
    constexpr CornerTable() : record{} {
        const FaceTable t = make_face_table(0);
        for (int mask = 0; mask < 256; ++mask) {
            auto solid = [&](int cell) { return (mask >> (cell < 4 ? cell : cell - 1)) & 1; };
            uint32_t ao[4] = {};
            for (int k = 0; k < 4; ++k) {
                const int s1 = solid(t.side1[k]), s2 = solid(t.side2[k]);
                const int dg = solid(t.diagonal[k]) | (s1 & s2);
                ao[k] = static_cast<uint32_t>(3 - (s1 + s2 + dg));
            }
            const uint64_t flip = ao[0] + ao[2] < ao[1] + ao[3] ? 8 : 0;
            record[mask] = flip << 32 | static_cast<uint64_t>(ao[0] | ao[1] << 2 | ao[2] << 4 | ao[3] << 6) << 40;
        }
    }
};
constexpr CornerTable kCorners;

// Light bytes (sunlight << 4 | torch) as two 16-bit lanes, so the portable blend sums both at
// once.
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
template <int F, bool Occluded>
inline uint32_t occlusion_masks(const uint32_t (&cells)[8], const uint8_t* light, uint8_t* masks) {
    static constexpr DirectionCells kCells = direction_cells(F);
    if constexpr (!Occluded) std::memset(masks, 0, kPad);
#if defined(__SSE2__)
    if constexpr (Occluded) {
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
    }
    const uint8_t* first = light + 1;
    const __m128i centre = _mm_loadu_si128(reinterpret_cast<const __m128i*>(first + kCells.light_delta[4]));
    uint32_t uneven = 0;
    unrolled<8>([&](auto b) {
        constexpr int kDelta = kCells.light_delta[decltype(b)::value < 4 ? decltype(b)::value : decltype(b)::value + 1];
        const __m128i cell = _mm_loadu_si128(reinterpret_cast<const __m128i*>(first + kDelta));
        const uint32_t same = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(cell, centre)));
        uneven |= ~same & (Occluded ? ~(cells[decltype(b)::value] >> 1) : ~0u);
    });
    return (uneven & 0xFFFFu) << 1;
#else
    uint32_t uneven = 0;
    for (int x = 1; x <= 16; ++x) {
        uint32_t mask = 0, differs = 0;
        for (int b = 0; b < 8; ++b) {
            if (Occluded) mask |= ((cells[b] >> x) & 1u) << b;
            differs |= static_cast<uint32_t>(light[x + kCells.light_delta[b < 4 ? b : b + 1]] != light[x + kCells.light_delta[4]]) << b;
        }
        masks[x] = static_cast<uint8_t>(mask);
        uneven |= static_cast<uint32_t>((differs & ~mask) != 0) << x;
    }
    return uneven;
#endif
}

// By occlusion mask: a byte of all ones for each cell that is not opaque.
constexpr std::array<uint64_t, 256> kOpenBytes = [] {
    std::array<uint64_t, 256> t{};
    for (int mask = 0; mask < 256; ++mask)
        for (int b = 0; b < 8; ++b)
            if (!((mask >> b) & 1)) t[static_cast<size_t>(mask)] |= uint64_t{0xFF} << (8 * b);
    return t;
}();

// The same for voxel x alone.
template <int F, bool Occluded>
inline uint32_t occlusion_mask(const uint32_t (&cells)[8], const uint8_t* light, int x, uint8_t* masks) {
    static constexpr DirectionCells kCells = direction_cells(F);
    // The 8 cells' light as the bytes of one word, compared with the centre's at once; opaque
    // cells are left out by a byte mask.
    uint32_t mask = 0;
    uint64_t lights = 0;
    const uint8_t* at = light + x;
    unrolled<8>([&](auto b) {
        constexpr int kBit = decltype(b)::value;
        constexpr int kDelta = kCells.light_delta[kBit < 4 ? kBit : kBit + 1];
        if constexpr (Occluded) mask |= ((cells[kBit] >> x) & 1u) << kBit;
        lights |= static_cast<uint64_t>(at[kDelta]) << (8 * kBit);
    });
    masks[x] = static_cast<uint8_t>(mask);
    const uint64_t differs = (lights ^ at[kCells.light_delta[4]] * 0x0101010101010101ull) & kOpenBytes[mask];
    return static_cast<uint32_t>(differs != 0) << x;
}

// By occlusion mask, what the blend of a face's corners takes: which of the cells each corner
// reads are open (bytes 0..3 side 1 of corners 0..3, 4..7 side 2, 8..11 the diagonal, which two
// opaque sides hide, 12..15 the centre), and the reciprocal in 1/256 of how many each averages.
struct BlendTable {
    alignas(16) uint8_t open[256][16];
    uint16_t inverse[256][4];
    constexpr BlendTable() : open{}, inverse{} {
        constexpr uint16_t kInverse[4] = {256, 128, 86, 64};
        const FaceTable t = make_face_table(0);
        for (int mask = 0; mask < 256; ++mask) {
            auto is_open = [&](int cell) { return !((mask >> (cell < 4 ? cell : cell - 1)) & 1); };
            for (int k = 0; k < 4; ++k) {
                const bool open1 = is_open(t.side1[k]), open2 = is_open(t.side2[k]);
                const bool opend = is_open(t.diagonal[k]) && (open1 || open2);
                open[mask][k] = open1 ? 0xFF : 0;
                open[mask][4 + k] = open2 ? 0xFF : 0;
                open[mask][8 + k] = opend ? 0xFF : 0;
                open[mask][12 + k] = 0xFF;
                inverse[mask][k] = kInverse[open1 + open2 + opend];
            }
        }
    }
};
constexpr BlendTable kBlendTable;

// Light index offsets, from the voxel, of the cells the corners of a direction's face blend:
// side 1 of corners 0..3, side 2, then the diagonal.
template <int F>
constexpr std::array<int, 12> kBlendOffsets = [] {
    const DirectionCells cells = direction_cells(F);
    const FaceTable table = make_face_table(F);
    std::array<int, 12> o{};
    for (int k = 0; k < 4; ++k) {
        o[static_cast<size_t>(k)] = cells.light_delta[table.side1[k]];
        o[static_cast<size_t>(4 + k)] = cells.light_delta[table.side2[k]];
        o[static_cast<size_t>(8 + k)] = cells.light_delta[table.diagonal[k]];
    }
    return o;
}();

// The four corners' light of a face whose cells do not all have the centre's light: each is
// the average of the centre and those of its side and diagonal cells that are not opaque (the
// diagonal is hidden behind two opaque sides). SSE2 blends the four corners at once, from one
// byte vector of the cells they read.
template <int F>
inline uint32_t blend_light(const uint8_t* front, uint32_t mask) {
    static constexpr DirectionCells kCells = direction_cells(F);
#if defined(__SSE2__)
    // One byte vector of the cells each corner reads: bytes 0..3 side 1 of corners 0..3, 4..7
    // side 2, 8..11 the diagonal, 12..15 the centre.
    uint32_t groups[3] = {};
    unrolled<12>([&](auto i) {
        constexpr int kIndex = decltype(i)::value;
        groups[kIndex / 4] |= static_cast<uint32_t>(front[kBlendOffsets<F>[kIndex]]) << (8 * (kIndex % 4));
    });
    const __m128i bytes = _mm_setr_epi32(static_cast<int>(groups[0]), static_cast<int>(groups[1]), static_cast<int>(groups[2]),
                                         static_cast<int>(front[kCells.light_delta[4]] * 0x01010101u));
    const __m128i open = _mm_load_si128(reinterpret_cast<const __m128i*>(kBlendTable.open[mask]));
    const __m128i lit = _mm_and_si128(bytes, open);
    const __m128i nibble = _mm_set1_epi8(0x0F);
    const __m128i sun = _mm_and_si128(_mm_srli_epi16(lit, 4), nibble), torch = _mm_and_si128(lit, nibble);
    // Each corner's sums: the four groups folded onto the first (sunlight) and third (torch).
    const __m128i halves = _mm_unpacklo_epi64(_mm_add_epi8(sun, _mm_srli_si128(sun, 8)), _mm_add_epi8(torch, _mm_srli_si128(torch, 8)));
    const __m128i sums = _mm_add_epi8(halves, _mm_srli_si128(halves, 4));
    // 16-bit lanes: sunlight of corners 0..3, then their torch light; divided by the count.
    const __m128i sums16 = _mm_unpacklo_epi8(_mm_shuffle_epi32(sums, _MM_SHUFFLE(3, 3, 2, 0)), _mm_setzero_si128());
    const __m128i inverse = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(&kBlendTable.inverse[mask])),
                                               _mm_loadl_epi64(reinterpret_cast<const __m128i*>(&kBlendTable.inverse[mask])));
    const __m128i average = _mm_srli_epi16(_mm_mullo_epi16(sums16, inverse), 8);
    const __m128i packed = _mm_or_si128(_mm_slli_epi16(average, 4), _mm_srli_si128(average, 8));
    return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(packed, packed)));
#else
    auto lanes = [&](int offset) { return kLanes[front[offset]]; };
    const uint8_t* open = kBlendTable.open[mask];
    uint32_t light = 0;
    for (size_t k = 0; k < 4; ++k) {
        uint32_t sum = lanes(kCells.light_delta[4]);
        for (size_t g = 0; g < 3; ++g)
            if (open[4 * g + k]) sum += lanes(kBlendOffsets<F>[4 * g + k]);
        const uint32_t avg = sum * kBlendTable.inverse[mask][k];
        light |= (((avg >> 8) & 0xFF) << 4 | ((avg >> 24) & 0xFF)) << (8 * k);
    }
    return light;
#endif
}

// What the emitter needs of a definition for faces of one direction, in one word: the layer
// (bits 0..15), the mesh section (16..17), and flags.
constexpr uint32_t kNotDrawn = 1u << 18;
constexpr uint32_t kHooked = 1u << 19;     // a texture hook chooses the layer
constexpr uint32_t kTintable = 1u << 20;   // and the chunk has tints
constexpr uint32_t kSlow = 1u << 21;       // not an opaque face without tint
constexpr int kKindCache = 64;

uint32_t face_kind(const VoxelDefinition* def, int f, bool any_tint) {
    const int section = def ? section_of(def->render_type) : -1;
    if (section < 0) return kNotDrawn;
    const uint32_t hooked = def->texture_hooks[static_cast<size_t>(f)] ? kHooked : 0;
    const uint32_t tintable = any_tint && def->tintable ? kTintable : 0;
    return static_cast<uint32_t>(def->texture_index[static_cast<size_t>(f)] & 0xFFFF) | static_cast<uint32_t>(section) << 16 | hooked |
           tintable | (tintable || section != 0 ? kSlow : 0);
}

// Each face record is written as two little-endian words: position, layer, direction and
// occlusion; then the corners' light and the tint.
static_assert(offsetof(ChunkFace, position) == 0 && offsetof(ChunkFace, layer) == 2 && offsetof(ChunkFace, face) == 4 &&
              offsetof(ChunkFace, ao) == 5 && offsetof(ChunkFace, light) == 8 && offsetof(ChunkFace, tint) == 12);

inline void write_face(ChunkFace* at, uint64_t first, uint64_t second) {
    unsigned char* record = reinterpret_cast<unsigned char*>(at);
    std::memcpy(record, &first, 8);
    std::memcpy(record + 8, &second, 8);
}

struct Emitter {
    const MeshInput& in;
    const TypeIndex* types;    // as drawn
    Scratch& s;
    // Faces by mesh section, written into the scratch's buffers, which keep room for a whole
    // direction's faces beyond those written.
    std::array<ChunkFace*, 3> out{};
    std::array<size_t, 3> count{};
    uint32_t hooked = 0;   // kHooked when some drawn face's layer is a texture hook's to choose

    void run() {
        direction<0>();
        direction<1>();
        direction<2>();
        direction<3>();
        direction<4>();
        direction<5>();
    }

    void make_room() {
        for (size_t i = 0; i < 3; ++i) {
            std::vector<ChunkFace>& buffer = s.section_faces[i];
            if (buffer.size() < count[i] + kChunkVolume) buffer.resize(count[i] + kChunkVolume);
            out[i] = buffer.data();
        }
    }

    template <int F>
    void direction() {
        static constexpr DirectionCells kCells = direction_cells(F);
        make_room();
        VoxelDefinition* const* defs = in.definitions;
        const bool any_tint = !in.tints.empty();
        const bool any_override = !s.overrides.empty();
        // What a face needs of its definition, from a small cache: the definitions themselves
        // are large and spread over memory. Type 0 (empty) never reaches the cache.
        TypeIndex cached_type[kKindCache] = {};
        uint32_t cached_kind[kKindCache];
        // Visit only rows with faces: most rows have none in most directions.
        for (int word = 0; word < 4; ++word) {
            for (uint64_t rows = s.face_rows[F][static_cast<size_t>(word)]; rows; rows &= rows - 1) {
                const int out_row = word * 64 + std::countr_zero(rows);
                uint32_t bits = s.faces[F][static_cast<size_t>(out_row)];
                const int y = out_row / 16 + 1, z = out_row % 16 + 1;
                const int row = pad_row(y, z);
                // Bit x of cells[b]: whether cell b in front of voxel x is opaque.
                uint32_t cells[8];
                [&]<size_t... B>(std::index_sequence<B...>) {
                    ((cells[B] = shifted<kCells.bit_delta[B]>(in.opaque[static_cast<size_t>(row + kCells.row_delta[B])])), ...);
                }(std::make_index_sequence<8>{});
                // For the whole row at once: each voxel's 8-cell occlusion mask, and which
                // voxels have a lit cell whose light differs from the centre's; for the voxel
                // alone when it has the row's only face (most side faces), which is cheaper.
                uint8_t masks[kPad];
                const uint8_t* row_light = &in.light[static_cast<size_t>(row * kPad)];
                // Rows whose faces no opaque cell touches (about half: ground under the open
                // sky) skip the masks.
                const bool occluded = ((cells[0] | cells[1] | cells[2] | cells[3] | cells[4] | cells[5] | cells[6] | cells[7]) & bits) != 0;
                uint32_t uneven;
                if ((bits & (bits - 1)) == 0) {
                    const int x = std::countr_zero(bits);
                    uneven = occluded ? occlusion_mask<F, true>(cells, row_light, x, masks) : occlusion_mask<F, false>(cells, row_light, x, masks);
                } else {
                    uneven = occluded ? occlusion_masks<F, true>(cells, row_light, masks) : occlusion_masks<F, false>(cells, row_light, masks);
                }
                const uint32_t overridden = any_override ? s.overridden[static_cast<size_t>(out_row)] : 0;
                const uint64_t row_record = static_cast<uint64_t>((y - 1) << 4 | (z - 1) << 8 | 15 << 12) | static_cast<uint64_t>(F) << 32;
                // Any face, in full: its definition's section, texture hook and tint, and a lower
                // water surface.
                // What both paths write of a face: its corners' light, and the first word of its
                // record (position, layer, direction, occlusion and split).
                auto light_of = [&](int x) {
                    const uint8_t* front = row_light + x;
                    return (uneven >> x) & 1 ? blend_light<F>(front, masks[x]) : front[kCells.light_delta[4]] * 0x01010101u;
                };
                auto first_word = [&](int x, uint32_t kind) {
                    return row_record | static_cast<uint64_t>(x - 1) | static_cast<uint64_t>(kind & 0xFFFF) << 16 | kCorners.record[masks[x]];
                };
                auto emit = [&](int x, uint32_t kind) {
                    const int pi = row * kPad + x;
                    uint32_t tint = 0xFFFFFFFFu;
                    if (kind & kTintable) {
                        const Color32 c = tint_of(in, voxel_index(x - 1, y - 1, z - 1));
                        tint = static_cast<uint32_t>(c.r) | static_cast<uint32_t>(c.g) << 8 | static_cast<uint32_t>(c.b) << 16 |
                               static_cast<uint32_t>(c.a) << 24;
                    }
                    uint64_t lo = first_word(x, kind);
                    const size_t section = (kind >> 16) & 3;
                    if (section == 2) {
                        const int level = in.water[static_cast<size_t>(voxel_index(x - 1, y - 1, z - 1))];
                        // A lower surface, unless water of the same kind lies on top.
                        if (level > 0 && level < 15 && types[pi + kPad * kPad] != types[pi])
                            lo = (lo & ~uint64_t{0xF000}) | static_cast<uint64_t>(level) << 12;
                    }
                    write_face(out[section] + count[section]++, lo, light_of(x) | static_cast<uint64_t>(tint) << 32);
                };
                if (overridden) {
                    for (; bits; bits &= bits - 1) {
                        const int x = std::countr_zero(bits);
                        const int pi = row * kPad + x;
                        const VoxelDefinition* def = (overridden >> x) & 1 ? find_override(s, pi) : defs[types[static_cast<size_t>(pi)]];
                        const uint32_t kind = face_kind(def, F, any_tint);
                        hooked |= kind;
                        if (!(kind & kNotDrawn)) emit(x, kind);
                    }
                    continue;
                }
                // Most faces are opaque and untinted: written here without the rest (a texture
                // hook chooses the layers afterwards).
                ChunkFace* const opaque_out = out[0];
                size_t opaque_count = count[0];
                const TypeIndex* const row_types = types + row * kPad;
                for (; bits; bits &= bits - 1) {
                    const int x = std::countr_zero(bits);
                    const TypeIndex type = row_types[x];
                    const int slot = type & (kKindCache - 1);
                    if (cached_type[slot] != type) {
                        cached_type[slot] = type;
                        cached_kind[slot] = face_kind(defs[type], F, any_tint);
                        hooked |= cached_kind[slot];
                    }
                    const uint32_t kind = cached_kind[slot];
                    if (kind & (kNotDrawn | kSlow)) {
                        if (!(kind & kNotDrawn)) {
                            count[0] = opaque_count;
                            emit(x, kind);
                            opaque_count = count[0];
                        }
                        continue;
                    }
                    write_face(opaque_out + opaque_count++, first_word(x, kind), light_of(x) | uint64_t{0xFFFFFFFF} << 32);
                }
                count[0] = opaque_count;
            }
        }
    }
};

}  // namespace

// Joins alike faces into rectangles: faces of one direction in one plane with the same
// record (split, texture, tint, and each corner's light and occlusion). A rectangle reaches
// along an axis only from faces whose corners' light and occlusion do not change along that
// axis: what the shader spreads between the rectangle's corners is then what each face had
// (affine across the other axis, so either split of the quad gives it). Faces of a row come
// one after another along x, so runs along x are found in one pass; a run that repeats the
// run of the same plane's previous row (same start, length and record) lengthens that row's
// rectangle instead. Top, bottom, back and forward faces only: their rows run along x, and
// they hold nearly all that merges (left and right faces of a row lie in different planes).
// The rectangles stay in the order of their first faces, so each direction's faces stay
// together.
namespace {

// The axes of face_axes: sides reach along z first, the rest along x; tops and bottoms along z
// second, the rest along y.
constexpr int first_axis(int f) { return f >= 4 ? 2 : 0; }
constexpr int second_axis(int f) { return f <= 1 ? 2 : 1; }

// Per direction and axis (first, second): the two pairs of corners that differ along that
// axis only.
struct CornerPair {
    int k, j;
};
constexpr auto kAxisPairs = [] {
    std::array<std::array<std::array<CornerPair, 2>, 2>, kFaceCount> pairs{};
    for (int f = 0; f < kFaceCount; ++f) {
        const FaceTable t = make_face_table(f);
        for (int which = 0; which < 2; ++which) {
            const int axis = which == 0 ? first_axis(f) : second_axis(f);
            int found = 0;
            for (int k = 0; k < 4; ++k)
                for (int j = k + 1; j < 4; ++j) {
                    const int d[3] = {t.corner[j][0] - t.corner[k][0], t.corner[j][1] - t.corner[k][1], t.corner[j][2] - t.corner[k][2]};
                    if (d[axis] != 0 && d[(axis + 1) % 3] == 0 && d[(axis + 2) % 3] == 0 && found < 2)
                        pairs[static_cast<size_t>(f)][static_cast<size_t>(which)][static_cast<size_t>(found++)] = {k, j};
                }
        }
    }
    return pairs;
}();

// Whether a face's corners' occlusion (ao byte) and light (four bytes) stay the same along
// axis `which` of direction f.
inline bool steady(int f, int which, uint32_t ao, uint32_t light) {
    for (const CornerPair& p : kAxisPairs[static_cast<size_t>(f)][static_cast<size_t>(which)])
        if ((((ao >> (2 * p.k)) ^ (ao >> (2 * p.j))) & 3) | (((light >> (8 * p.k)) ^ (light >> (8 * p.j))) & 0xFF)) return false;
    return true;
}

// A record's two words (see write_face); faces draw alike when their words agree outside the
// position, run and span: the first word's layer, direction and split, occlusion and spare
// byte, and the whole second word (light and tint).
constexpr uint64_t kAlikeFirst = uint64_t{0xFFFF} << 16 | uint64_t{0x0F} << 32 | uint64_t{0xFF} << 40 | uint64_t{0xFF} << 56;

inline void read_face(const ChunkFace* at, uint64_t& first, uint64_t& second) {
    const unsigned char* record = reinterpret_cast<const unsigned char*>(at);
    std::memcpy(&first, record, 8);
    std::memcpy(&second, record + 8, 8);
}

size_t merge_faces(ChunkFace* faces, size_t count) {
    // Per plane and start along x: the rectangle that the plane's row `row` ended with.
    struct Open {
        uint32_t out;
        int8_t row, length;
    };
    std::array<Open, 256> open;
    size_t out = 0;
    for (size_t begin = 0; begin < count;) {
        const int direction = faces[begin].face & 7;
        size_t end = begin;
        while (end < count && (faces[end].face & 7) == direction) ++end;
        if (first_axis(direction) != 0) {
            for (size_t i = begin; i < end; ++i) faces[out++] = faces[i];
            begin = end;
            continue;
        }
        open.fill({0, -2, 0});
        // The plane is the coordinate along the normal; rows follow one another along the
        // second axis, z (tops, bottoms) or y (backs, forwards).
        const int plane_shift = second_axis(direction) == 2 ? 4 : 8, row_shift = 4 * second_axis(direction);
        for (size_t i = begin; i < end;) {
            uint64_t first, second;
            read_face(faces + i, first, second);
            const int x0 = static_cast<int>(first & 15);
            size_t next = i + 1;
            if (((first >> 12) & 15) != 15) {   // a lowered top: drawn alone
                write_face(faces + out++, first, second);
                i = next;
                continue;
            }
            const uint32_t ao = static_cast<uint32_t>(first >> 40) & 0xFF, light = static_cast<uint32_t>(second);
            const uint64_t key = first & kAlikeFirst;
            // The faces after it in the same row, one voxel further each, drawn alike; faces
            // drawn alike share their corners, so steadiness is asked once a neighbour matches.
            auto continues = [&](size_t j, uint64_t position) {
                uint64_t f2, s2;
                read_face(faces + j, f2, s2);
                return (f2 & 0xFFFF) == (position & 0xFFFF) && (position & 15) != 0 && (f2 & kAlikeFirst) == key && s2 == second;
            };
            if (next < end && continues(next, first + 1) && steady(direction, 0, ao, light))
                for (++next; next < end && continues(next, first + (next - i));) ++next;
            const int length = static_cast<int>(next - i);
            const int plane = static_cast<int>(first >> plane_shift) & 15, row = static_cast<int>(first >> row_shift) & 15;
            Open& o = open[static_cast<size_t>(plane * 16 + x0)];
            bool lengthened = false;
            if (o.row == row - 1 && o.length == length) {
                uint64_t of, os;
                read_face(faces + o.out, of, os);
                if ((of & kAlikeFirst) == key && os == second && steady(direction, 1, ao, light)) {
                    write_face(faces + o.out, of + (uint64_t{1} << 48), os);
                    o.row = static_cast<int8_t>(row);
                    lengthened = true;
                }
            }
            if (!lengthened) {
                o = {static_cast<uint32_t>(out), static_cast<int8_t>(row), static_cast<int8_t>(length)};
                write_face(faces + out++, first | static_cast<uint64_t>(length - 1) << 36, second);
            }
            i = next;
        }
        begin = end;
    }
    return out;
}
}  // namespace

ChunkMesh build_mesh(const MeshInput& in) {
    // The worker's own buffers, reused by every chunk it meshes whatever game it is for: no
    // game state is kept between calls, so they are the thread's, not the game's.
    thread_local Scratch scratch;
    Scratch& s = scratch;
    ChunkMesh mesh;
    s.overrides.clear();
    Drawn drawn{in.types.data(), in.opaque.data(), in.translucent.data()};
    if (in.any_render_hook && in.has_wide) {
        s.overridden.fill(0);
        if (apply_render_hooks(in, s)) drawn = {s.types.data(), s.opaque.data(), s.translucent.data()};
    }
    if (!cull_faces(drawn, s)) return mesh;
    Emitter e{in, drawn.types, s};
    e.run();
    mesh.faces.reserve(e.count[0] + e.count[1] + e.count[2]);
    for (size_t i = 0; i < 3; ++i) {
        mesh.section_quads[i] = static_cast<uint32_t>(e.count[i]);
        mesh.faces.insert(mesh.faces.end(), e.out[i], e.out[i] + e.count[i]);
    }
    if (e.hooked & kHooked) apply_texture_hooks(in, s, drawn.types, mesh);
    // Opaque and cutout faces merge alike (a cutout texture repeats across a rectangle as an
    // opaque one does); water keeps one face per voxel, its surface heights and waves its own.
    if (in.merge_faces) {
        size_t first = 0;
        for (size_t section = 0; section < 2; ++section) {
            const size_t quads = mesh.section_quads[section];
            const size_t kept = quads ? merge_faces(mesh.faces.data() + first, quads) : 0;
            mesh.faces.erase(mesh.faces.begin() + static_cast<std::ptrdiff_t>(first + kept),
                             mesh.faces.begin() + static_cast<std::ptrdiff_t>(first + quads));
            mesh.section_quads[section] = static_cast<uint32_t>(kept);
            first += kept;
        }
    }
    return mesh;
}

const std::array<std::array<FaceCorner, 4>, kFaceCount>& face_corners() {
    static const std::array<std::array<FaceCorner, 4>, kFaceCount> corners = [] {
        std::array<std::array<FaceCorner, 4>, kFaceCount> out{};
        for (int f = 0; f < kFaceCount; ++f)
            for (int k = 0; k < 4; ++k) {
                const FaceTable t = make_face_table(f);
                out[static_cast<size_t>(f)][static_cast<size_t>(k)] = {
                    static_cast<uint8_t>(t.corner[k][0] / 256), static_cast<uint8_t>(t.corner[k][1] / 256),
                    static_cast<uint8_t>(t.corner[k][2] / 256), t.uv[k][0], t.uv[k][1]};
            }
        return out;
    }();
    return corners;
}

FaceAxes face_axes(FaceDirection direction) {
    FaceAxes axes{first_axis(static_cast<int>(direction)), second_axis(static_cast<int>(direction)), 0, 0};
    // Along an axis the corners 0 and k differ in that coordinate only; the texel coordinate
    // that changes with it is the one that runs along it.
    const auto& c = face_corners()[static_cast<size_t>(direction)];
    auto texel_along = [&](int axis) {
        for (size_t k = 1; k < 4; ++k) {
            const int d[3] = {c[k].x - c[0].x, c[k].y - c[0].y, c[k].z - c[0].z};
            if (d[axis] != 0 && d[(axis + 1) % 3] == 0 && d[(axis + 2) % 3] == 0) return c[k].u != c[0].u ? 0 : 1;
        }
        return -1;
    };
    axes.first_texel = texel_along(axes.first);
    axes.second_texel = texel_along(axes.second);
    return axes;
}

std::vector<ChunkVertex> ChunkMesh::vertices() const {
    std::vector<ChunkVertex> out;
    out.reserve(faces.size() * 4);
    for (const ChunkFace& face : faces) {
        const auto& corners = face_corners()[static_cast<size_t>(face.face & 7)];
        const FaceAxes axes = face_axes(face.direction());
        const int flip = (face.face >> 3) & 1;
        // A corner's reach from the voxel's minimum corner on each axis, in 1/256 voxel, and
        // the texel coordinates' repeats.
        int reach[3] = {256, ((face.position >> 12) + 1) * 16, 256};
        int repeat[2] = {1, 1};
        reach[axes.first] *= face.run() + 1;
        reach[axes.second] *= face.span_rows() + 1;
        repeat[axes.first_texel] *= face.run() + 1;
        repeat[axes.second_texel] *= face.span_rows() + 1;
        for (int q = 0; q < 4; ++q) {
            const int k = (q + flip) & 3;
            const FaceCorner& c = corners[static_cast<size_t>(k)];
            ChunkVertex v;
            v.x = static_cast<uint16_t>(face.x() * 256 + c.x * reach[0]);
            v.y = static_cast<uint16_t>(face.y() * 256 + c.y * reach[1]);
            v.z = static_cast<uint16_t>(face.z() * 256 + c.z * reach[2]);
            v.face = face.direction();
            v.ao = static_cast<uint8_t>(face.corner_ao(k));
            v.light = face.light[static_cast<size_t>(k)];
            v.layer = face.layer;
            v.u = static_cast<uint16_t>(c.u * repeat[0]);
            v.v = static_cast<uint16_t>(c.v * repeat[1]);
            v.tint = face.tint;
            out.push_back(v);
        }
    }
    return out;
}

}  // namespace world
