// Render hooks, resolved before culling: every hooked voxel of the chunk and of its border is
// asked what it is drawn as, and the answers are written into the block the culling reads.
// Definitions with a batch hook are asked once for all their voxels and answer a row at a
// time, so most rows are drawn with a few vector blends and occupancy masks.
#include <algorithm>
#include <array>
#include <bit>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "world/mesher_internal.h"

namespace world::mesher_detail {
namespace {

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

// The 20 voxels of a wide row, loaded once to be compared with several types.
struct WideRow {
#if defined(__SSE2__)
    __m128i lo, mid, hi;   // x = 0..7, 8..15, 12..19
    explicit WideRow(const TypeIndex* row)
        : lo(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row))),
          mid(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 8))),
          hi(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 12))) {}
    // Bit x set where row[x] == type.
    uint32_t equal(TypeIndex type) const {
        const __m128i t = _mm_set1_epi16(static_cast<short>(type));
        const __m128i hi_equal = _mm_cmpeq_epi16(hi, t);
        return static_cast<uint32_t>(_mm_movemask_epi8(_mm_packs_epi16(_mm_cmpeq_epi16(lo, t), _mm_cmpeq_epi16(mid, t)))) |
               (static_cast<uint32_t>(_mm_movemask_epi8(_mm_packs_epi16(hi_equal, hi_equal))) & 0xF0u) << 12;
    }
#else
    const TypeIndex* v;
    explicit WideRow(const TypeIndex* row) : v(row) {}
    uint32_t equal(TypeIndex type) const {
        uint32_t bits = 0;
        for (int x = 0; x < kWide; ++x) bits |= static_cast<uint32_t>(v[x] == type) << x;
        return bits;
    }
#endif
    uint32_t not_empty() const { return ~equal(0) & 0xFFFFFu; }
};

// Makes the block as drawn a copy of the stored one, at the first change.
[[gnu::noinline]] void copy_block(const MeshInput& in, Scratch& s) {
#if defined(__SSE2__)
    // Vector moves rather than the library's copy, which at this size is a string instruction
    // stepping a byte at a time.
    static_assert(sizeof(s.types) % 48 == 0 && sizeof(s.opaque) % 16 == 0);
    auto* dst = reinterpret_cast<__m128i*>(s.types.data());
    const auto* src = reinterpret_cast<const __m128i*>(in.types.data());
    for (size_t i = 0; i < sizeof(s.types) / 16; i += 3) {
        const __m128i a = _mm_loadu_si128(src + i), b = _mm_loadu_si128(src + i + 1), c = _mm_loadu_si128(src + i + 2);
        _mm_storeu_si128(dst + i, a);
        _mm_storeu_si128(dst + i + 1, b);
        _mm_storeu_si128(dst + i + 2, c);
    }
    for (size_t i = 0; i < s.opaque.size(); i += 4) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(&s.opaque[i]), _mm_loadu_si128(reinterpret_cast<const __m128i*>(&in.opaque[i])));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(&s.translucent[i]),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(&in.translucent[i])));
    }
#else
    s.types = in.types;
    s.opaque = in.opaque;
    s.translucent = in.translucent;
#endif
}

inline void copy_stored(const MeshInput& in, Scratch& s, bool& copied) {
    if (copied) return;
    copied = true;
    copy_block(in, s);
}

// Writes what the render hook answered for the voxel at padded (x, y, z) into the block as
// drawn: none (or a definition the chunk mesh does not draw) empties the place, another
// definition takes it with its own occupancy. The first change copies the stored block.
void draw_as(const MeshInput& in, Scratch& s, bool& copied, int x, int y, int z, const VoxelDefinition* vd,
             const VoxelDefinition* shown) {
    if (shown == vd) return;
    copy_stored(in, s, copied);
    const int pi = pad_index(x, y, z);
    const int section = shown ? section_of(shown->render_type) : -1;
    const size_t row = static_cast<size_t>(pad_row(y, z));
    s.opaque[row] &= ~(1u << x);
    s.translucent[row] &= ~(1u << x);
    if (section < 0) {
        s.types[static_cast<size_t>(pi)] = 0;
        return;
    }
    (section == 0 ? s.opaque : s.translucent)[row] |= 1u << x;
    s.types[static_cast<size_t>(pi)] = shown->type_index();
    // A definition no world registered has no index to look up by: kept by pointer.
    if (shown->type_index() == 0 && x >= 1 && x <= 16 && y >= 1 && y <= 16 && z >= 1 && z <= 16) {
        s.overridden[static_cast<size_t>((y - 1) * 16 + (z - 1))] |= 1u << x;
        s.overrides.emplace_back(pi, shown);
    }
}

#if defined(__SSE2__)
struct alignas(16) LaneMask : std::array<uint16_t, 8> {};
constexpr std::array<LaneMask, 256> kLaneMasks = [] {
    std::array<LaneMask, 256> masks{};
    for (int bits = 0; bits < 256; ++bits)
        for (int i = 0; i < 8; ++i) masks[static_cast<size_t>(bits)][static_cast<size_t>(i)] = (bits >> i) & 1 ? 0xFFFF : 0;
    return masks;
}();
#endif

// Sets the voxels of a padded row whose bit is in `bits` to `type`.
struct RowBlend {
#if defined(__SSE2__)
    __m128i lo, mid, hi;   // x = 0..7, 8..15, 10..17
    explicit RowBlend(const TypeIndex* row)
        : lo(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row))),
          mid(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 8))),
          hi(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 10))) {}
    // All ones in lane i where bit i of the low byte is set.
    static __m128i lanes(uint32_t bits) {
        return _mm_load_si128(reinterpret_cast<const __m128i*>(kLaneMasks[bits & 0xFFu].data()));
    }
    static __m128i blend(__m128i v, __m128i mask, __m128i type) {
        return _mm_or_si128(_mm_andnot_si128(mask, v), _mm_and_si128(mask, type));
    }
    void set(uint32_t bits, TypeIndex type) {
        const __m128i t = _mm_set1_epi16(static_cast<short>(type));
        lo = blend(lo, lanes(bits), t);
        mid = blend(mid, lanes(bits >> 8), t);
        hi = blend(hi, lanes(bits >> 10), t);
    }
    // mid and hi agree where they overlap: both are the same row with the same blends.
    void store(TypeIndex* row) const {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row), lo);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + 8), mid);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + 10), hi);
    }
#else
    std::array<TypeIndex, kPad> v;
    explicit RowBlend(const TypeIndex* row) { std::copy(row, row + kPad, v.begin()); }
    void set(uint32_t bits, TypeIndex type) {
        for (; bits; bits &= bits - 1) v[static_cast<size_t>(std::countr_zero(bits))] = type;
    }
    void store(TypeIndex* row) const { std::copy(v.begin(), v.end(), row); }
#endif
};

// A definition a batch answered with, as the rows draw it.
struct Choice {
    const uint32_t* rows;   // the rows of the voxels answered it
    TypeIndex type;         // 0 where it is not drawn
    uint32_t opaque, translucent;   // all ones where it takes that occupancy
};

// Draws the answers of a padded row that are taken a voxel at a time: those given one by one,
// and the choices in `slow_choices`.
[[gnu::noinline]] void draw_one_by_one(const MeshInput& in, Scratch& s, bool& copied, const VoxelDefinition* vd, int row,
                                       uint32_t slow_choices) {
    const RenderBatchAnswers& a = s.answers;
    const int y = row / kPad, z = row % kPad;
    for (uint32_t bits = a.each[static_cast<size_t>(row)]; bits; bits &= bits - 1) {
        const int x = std::countr_zero(bits);
        draw_as(in, s, copied, x, y, z, vd, a.one_by_one[static_cast<size_t>(row * kPad + x)]);
    }
    for (uint32_t ks = slow_choices; ks; ks &= ks - 1) {
        const int k = std::countr_zero(ks);
        for (uint32_t bits = a.chosen[static_cast<size_t>(k)][static_cast<size_t>(row)]; bits; bits &= bits - 1)
            draw_as(in, s, copied, std::countr_zero(bits), y, z, vd, a.choices[static_cast<size_t>(k)]);
    }
}

// Writes a batch hook's answers for definition vd, a row at a time, into the block as drawn.
void draw_answers(const MeshInput& in, Scratch& s, bool& copied, const Scratch::Batch& batch) {
    const RenderBatchAnswers& a = s.answers;
    const VoxelDefinition* vd = batch.vd;
    // Answers drawn by rows, and those a voxel at a time: registered by no world, so kept by
    // pointer.
    Choice bulk[RenderBatchAnswers::kChoices];
    int bulk_count = 0;
    uint32_t slow_choices = 0;
    const int choice_count = std::clamp(a.choice_count, 0, RenderBatchAnswers::kChoices);
    for (int k = 0; k < choice_count; ++k) {
        const VoxelDefinition* shown = a.choices[static_cast<size_t>(k)];
        if (shown == vd) continue;
        const int section = shown ? section_of(shown->render_type) : -1;
        if (section >= 0 && shown->type_index() == 0) {
            slow_choices |= 1u << k;
            continue;
        }
        bulk[bulk_count++] = {a.chosen[static_cast<size_t>(k)].data(), section >= 0 ? shown->type_index() : TypeIndex{0}, section == 0 ? ~0u : 0u,
                              section > 0 ? ~0u : 0u};
    }
    for (int word = 0; word < 6; ++word) {
        for (uint64_t rows = batch.rows[static_cast<size_t>(word)]; rows; rows &= rows - 1) {
            const auto row = static_cast<size_t>(word * 64 + std::countr_zero(rows));
            // What of the row changes, and the occupancy it takes, before the row is looked at.
            const uint32_t none = a.none[row];
            uint32_t cleared = none, opaque = 0, translucent = 0;
            for (int c = 0; c < bulk_count; ++c) {
                const uint32_t m = bulk[c].rows[row];
                cleared |= m;
                opaque |= m & bulk[c].opaque;
                translucent |= m & bulk[c].translucent;
            }
            if (cleared) {
                // The block is copied at its first change.
                copy_stored(in, s, copied);
                TypeIndex* types = &s.types[row * kPad];
                RowBlend blend(types);
                if (none) blend.set(none, 0);
                for (int c = 0; c < bulk_count; ++c)
                    if (const uint32_t m = bulk[c].rows[row]) blend.set(m, bulk[c].type);
                blend.store(types);
                s.opaque[row] = (s.opaque[row] & ~cleared) | opaque;
                s.translucent[row] = (s.translucent[row] & ~cleared) | translucent;
            }
            if (a.each[row] || slow_choices) draw_one_by_one(in, s, copied, vd, static_cast<int>(row), slow_choices);
        }
    }
}

// How the collection hooks a type: by the index of its definition's batch, which it opens.
// Types with no render hook go to batch 0, which collects for no one: writing their rows there
// spares the collection a test per type and row.
constexpr int kUnhookedBatch = 0;

// Where a wide row lies in the padded block, and which of its voxels are asked:
//   allowed = (not_empty[row + inward] >> 1 & from_inward) | always | (ends(row) & at_ends)
// A border voxel matters only for the face of the chunk voxel beside it: none on the padding's
// edges and corners (nor outside the padded block), and in its faces only those beside a
// non-empty chunk voxel, in the wide row `inward` from it. In the chunk's rows, the ends
// (padded x = 0 and 17) are asked where the chunk voxel beside them is not empty.
struct RowPlace {
    uint16_t pad_row;   // 0 where no voxel is asked (padded row 0 is a corner: it has none)
    int16_t inward;
    uint32_t from_inward, always, at_ends;
};
constexpr std::array<RowPlace, kWide * kWide> kRowPlaces = [] {
    std::array<RowPlace, kWide * kWide> places{};
    for (int wy = 0; wy < kWide; ++wy)
        for (int wz = 0; wz < kWide; ++wz) {
            const int y = wy - 1, z = wz - 1;
            RowPlace& p = places[static_cast<size_t>(wy * kWide + wz)];
            p = {0, 0, 0, 0, 0};
            if (y < 0 || y >= kPad || z < 0 || z >= kPad) continue;
            const int outside = (y == 0 || y == 17) + (z == 0 || z == 17);
            if (outside == 2) continue;
            p.pad_row = static_cast<uint16_t>(pad_row(y, z));
            if (outside == 0) {
                p.always = kInner;
                p.at_ends = ~0u;
            } else {
                p.inward = static_cast<int16_t>(y == 0 ? kWide : y == 17 ? -kWide : z == 0 ? 1 : -1);
                p.from_inward = kInner;
            }
        }
    return places;
}();

// The ends of a chunk row asked, from the row's non-empty voxels: padded x = 0 beside wide
// x = 2, and x = 17 beside wide x = 17.
inline uint32_t ends_beside(uint32_t not_empty) { return ((not_empty >> 2) & 1u) | ((not_empty >> 17) & 1u) << 17; }

[[gnu::noinline]] int hook_slot(const MeshInput& in, Scratch& s, size_t& batches, TypeIndex type) {
    VoxelDefinition* vd = in.definitions[type];
    if (!vd || !vd->render_hook) return kUnhookedBatch;
    size_t b = 1;
    while (b < batches && s.batches[b].vd != vd) ++b;
    if (b == batches) {
        if (b == s.batches.size()) s.batches.emplace_back();
        Scratch::Batch& batch = s.batches[b];
        batch.vd = vd;
        batch.one_by_one = !vd->render_batch_hook;
        batch.cells.fill(0);
        batch.own_type.fill(0);
        ++batches;
    }
    return static_cast<int>(b);
}

// Marks the rows of a batch that hold a voxel to resolve.
void mark_rows(Scratch::Batch& batch) {
    for (int word = 0; word < 6; ++word) {
        const int first = word * 64, end = std::min(first + 64, kPad * kPad);
        uint64_t bits = 0;
#if defined(__SSE2__)
        static_assert(kPad * kPad % 4 == 0);
        for (int r = first; r < end; r += 4) {
            const __m128i cells = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&batch.cells[static_cast<size_t>(r)]));
            const int empty = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(cells, _mm_setzero_si128())));
            bits |= static_cast<uint64_t>(empty ^ 0xF) << (r - first);
        }
#else
        for (int r = first; r < end; ++r) bits |= static_cast<uint64_t>(batch.cells[static_cast<size_t>(r)] != 0) << (r - first);
#endif
        batch.rows[static_cast<size_t>(word)] = bits;
    }
}

// Asks the render hook of the voxels `cells` of padded row r, one by one.
[[gnu::noinline]] void ask_one_by_one(const MeshInput& in, Scratch& s, bool& changed, VoxelDefinition* vd, uint32_t cells, int r) {
    const int y = r / kPad, z = r % kPad;
    for (uint32_t bits = cells; bits; bits &= bits - 1) {
        const int x = std::countr_zero(bits);
        int n[26];
        const int wi = wide_index(x + 1, y + 1, z + 1);
        for (int k = 0; k < 26; ++k) {
            const Offset& o = kHookNeighbours[k];
            n[k] = in.wide[static_cast<size_t>(wi + (o.y * kWide + o.z) * kWide + o.x)];
        }
        const Vector3d position{static_cast<double>(in.origin.x + x - 1), static_cast<double>(in.origin.y + y - 1),
                                static_cast<double>(in.origin.z + z - 1)};
        VoxelDefinition* shown = vd->render_hook(*in.world, position, vd, n[0], n[1], n[2], n[3], n[4], n[5], n[6], n[7], n[8],
                                                 n[9], n[10], n[11], n[12], n[13], n[14], n[15], n[16], n[17], n[18], n[19],
                                                 n[20], n[21], n[22], n[23], n[24], n[25]);
        draw_as(in, s, changed, x, y, z, vd, shown);
    }
}

}  // namespace

bool apply_render_hooks(const MeshInput& in, Scratch& s) {
    bool changed = false;
    // Slot 0 is the unhooked types' batch; a chunk holds few types, so there are few others.
    if (s.batches.empty()) s.batches.emplace_back();
    size_t batches = 1;
    // Every row of the wide block: its non-empty voxels, and the run of the type of its first
    // one, which is mostly the whole row. The rows are independent and taken without a branch,
    // so that the processor works on several at once.
    const TypeIndex* const wide = in.wide.data();
    for (int wide_row = 0; wide_row < kWide * kWide; ++wide_row) {
        const TypeIndex* row = wide + wide_row * kWide;
        const WideRow voxels(row);
        const uint32_t not_empty = voxels.not_empty();
        // An empty row reads its last voxel, which is empty.
        const TypeIndex first = row[std::countr_zero(not_empty | 1u << (kWide - 1))];
        s.not_empty[static_cast<size_t>(wide_row)] = not_empty;
        s.first_type[static_cast<size_t>(wide_row)] = first;
        s.first_run[static_cast<size_t>(wide_row)] = voxels.equal(first) & not_empty;
    }
    // How each type is hooked, by a small cache. Type 0 is never looked up.
    constexpr int kCache = 16;
    TypeIndex cached_type[kCache] = {};
    int cached_slot[kCache];
    // Then a type at a time, into its definition's batch: the rows where the wide block holds
    // it, and in the padded block the voxels to resolve. First every row's first run, then the
    // other types of the rows that hold several, so that the first pass has no loop whose end
    // depends on the row.
    auto collect = [&](int wide_row, TypeIndex type, uint32_t same, uint32_t allowed) {
        const int c = type & (kCache - 1);
        if (cached_type[c] != type) {
            cached_type[c] = type;
            cached_slot[c] = hook_slot(in, s, batches, type);
        }
        Scratch::Batch& batch = s.batches[static_cast<size_t>(cached_slot[c])];
        batch.own_type[static_cast<size_t>(wide_row)] = same;
        batch.cells[kRowPlaces[static_cast<size_t>(wide_row)].pad_row] |= (same >> 1) & allowed;
    };
    auto allowed_in = [&](int wide_row) {
        const RowPlace& place = kRowPlaces[static_cast<size_t>(wide_row)];
        const uint32_t not_empty = s.not_empty[static_cast<size_t>(wide_row)];
        return ((s.not_empty[static_cast<size_t>(wide_row + place.inward)] >> 1) & place.from_inward) | place.always |
               (ends_beside(not_empty) & place.at_ends);
    };
    size_t mixed = 0;
    for (int wide_row = 0; wide_row < kWide * kWide; ++wide_row) {
        const uint32_t not_empty = s.not_empty[static_cast<size_t>(wide_row)];
        if (!not_empty) continue;
        const uint32_t run = s.first_run[static_cast<size_t>(wide_row)];
        collect(wide_row, s.first_type[static_cast<size_t>(wide_row)], run, allowed_in(wide_row));
        s.mixed_rows[mixed] = static_cast<uint16_t>(wide_row);
        mixed += run != not_empty;
    }
    for (size_t i = 0; i < mixed; ++i) {
        const int wide_row = s.mixed_rows[i];
        const TypeIndex* row = wide + wide_row * kWide;
        const WideRow voxels(row);
        const uint32_t allowed = allowed_in(wide_row);
        uint32_t todo = s.not_empty[static_cast<size_t>(wide_row)] & ~s.first_run[static_cast<size_t>(wide_row)];
        do {
            const TypeIndex type = row[std::countr_zero(todo)];
            const uint32_t same = voxels.equal(type) & todo;
            todo &= ~same;
            collect(wide_row, type, same, allowed);
        } while (todo);
    }
    // Definitions with no batch hook are asked one voxel at a time, in the order of the rows.
    for (size_t b = 1; b < batches; ++b) {
        Scratch::Batch& batch = s.batches[b];
        if (!batch.one_by_one) continue;
        for (int r = 0; r < kPad * kPad; ++r)
            if (const uint32_t cells = batch.cells[static_cast<size_t>(r)]) ask_one_by_one(in, s, changed, batch.vd, cells, r);
    }
    RenderBatch request;
    request.world = in.world;
    request.origin = {in.origin.x - 1, in.origin.y - 1, in.origin.z - 1};
    request.types = in.wide.data();
    request.not_empty = s.not_empty.data();
    request.answers = &s.answers;
    for (size_t b = 1; b < batches; ++b) {
        Scratch::Batch& batch = s.batches[b];
        if (batch.one_by_one) continue;
        mark_rows(batch);
        if (!(batch.rows[0] | batch.rows[1] | batch.rows[2] | batch.rows[3] | batch.rows[4] | batch.rows[5])) continue;
        request.cells = batch.cells.data();
        request.rows = batch.rows.data();
        request.own_type = batch.own_type.data();
        s.answers.choice_count = 0;
        batch.vd->render_batch_hook(request, batch.vd);
        draw_answers(in, s, changed, batch);
    }
    // The emitter looks overrides up by padded index.
    std::sort(s.overrides.begin(), s.overrides.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return changed;
}

}  // namespace world::mesher_detail
