// Render hooks, resolved before culling: every hooked voxel of the chunk and of its border is
// asked what it is drawn as, and the answers are written into the block the culling reads.
#include <algorithm>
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

// Bit x set where row[x] == type, for the 18 voxels of a padded row.
inline uint32_t types_equal(const TypeIndex* row, TypeIndex type) {
#if defined(__SSE2__)
    const __m128i t = _mm_set1_epi16(static_cast<short>(type));
    const __m128i a = _mm_cmpeq_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row)), t);
    const __m128i b = _mm_cmpeq_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 8)), t);
    const __m128i c = _mm_cmpeq_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 10)), t);
    return static_cast<uint32_t>(_mm_movemask_epi8(_mm_packs_epi16(a, b))) |
           (static_cast<uint32_t>(_mm_movemask_epi8(_mm_packs_epi16(c, c))) & 0xFFu) << 10;
#else
    uint32_t bits = 0;
    for (int x = 0; x < kPad; ++x) bits |= static_cast<uint32_t>(row[x] == type) << x;
    return bits;
#endif
}

// Bit x set where row[x] == type, for the 20 voxels of a wide row.
inline uint32_t wide_types_equal(const TypeIndex* row, TypeIndex type) {
#if defined(__SSE2__)
    const __m128i t = _mm_set1_epi16(static_cast<short>(type));
    const __m128i a = _mm_cmpeq_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row)), t);
    const __m128i b = _mm_cmpeq_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 8)), t);
    const __m128i c = _mm_cmpeq_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 12)), t);
    return static_cast<uint32_t>(_mm_movemask_epi8(_mm_packs_epi16(a, b))) |
           (static_cast<uint32_t>(_mm_movemask_epi8(_mm_packs_epi16(c, c))) & 0xFFu) << 12;
#else
    uint32_t bits = 0;
    for (int x = 0; x < kWide; ++x) bits |= static_cast<uint32_t>(row[x] == type) << x;
    return bits;
#endif
}

// Writes what the render hook answered for the voxel at padded (x, y, z) into the block as
// drawn: none (or a definition the chunk mesh does not draw) empties the place, another
// definition takes it with its own occupancy. The first change copies the stored block.
void draw_as(const MeshInput& in, Scratch& s, bool& copied, int x, int y, int z, const VoxelDefinition* vd,
             const VoxelDefinition* shown) {
    if (shown == vd) return;
    if (!copied) {
        copied = true;
        s.types = in.types;
        s.opaque = in.opaque;
        s.translucent = in.translucent;
    }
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

}  // namespace

bool apply_render_hooks(const MeshInput& in, Scratch& s) {
    VoxelDefinition* const* defs = in.definitions;
    bool changed = false;
    size_t batches = 0;
    // The definition of the last voxel looked at, as neighbours mostly share theirs: -1 not
    // hooked, -2 hooked one by one, else its batch.
    TypeIndex last_type = 0;
    VoxelDefinition* vd = nullptr;
    int slot = -1;
    for (int y = 0; y < kPad; ++y) {
        for (int z = 0; z < kPad; ++z) {
            // A border voxel matters only for the face of the chunk voxel beside it: not on the
            // padding's edges and corners, nor where that chunk voxel is empty.
            const int row_outside = (y == 0 || y == 17) + (z == 0 || z == 17);
            if (row_outside > 1) continue;
            const TypeIndex* row = &in.types[static_cast<size_t>(pad_index(0, y, z))];
            const uint32_t filled = ~types_equal(row, 0) & 0x3FFFFu;
            if (!filled) continue;
            uint32_t allowed;
            if (row_outside == 0) {
                allowed = 0x1FFFEu | ((filled >> 1) & 1u) | ((filled >> 16) & 1u) << 17;
            } else {
                const int inward = y == 0 ? kPad * kPad : y == 17 ? -kPad * kPad : z == 0 ? kPad : -kPad;
                allowed = ~types_equal(row + inward, 0) & 0x1FFFEu;
            }
            // A type at a time: rows are mostly one or two kinds of voxel.
            for (uint32_t todo = filled & allowed; todo;) {
                const TypeIndex type = row[std::countr_zero(todo)];
                const uint32_t same = types_equal(row, type) & todo;
                todo &= ~same;
                if (type != last_type) {
                    last_type = type;
                    vd = defs[type];
                    slot = !vd || !vd->render_hook ? -1 : -2;
                    if (slot == -2 && vd->render_batch_hook) {
                        size_t b = 0;
                        while (b < batches && s.batches[b].vd != vd) ++b;
                        if (b == batches) {
                            if (b == s.batches.size()) s.batches.emplace_back();
                            s.batches[b].vd = vd;
                            s.batches[b].cells.fill(0);
                            ++batches;
                        }
                        slot = static_cast<int>(b);
                    }
                }
                if (slot == -1) continue;
                if (slot >= 0) {
                    s.batches[static_cast<size_t>(slot)].cells[static_cast<size_t>(pad_row(y, z))] |= same;
                    continue;
                }
                for (uint32_t bits = same; bits; bits &= bits - 1) {
                    const int x = std::countr_zero(bits);
                    int n[26];
                    const int wi = wide_index(x + 1, y + 1, z + 1);
                    for (int k = 0; k < 26; ++k) {
                        const Offset& o = kHookNeighbours[k];
                        n[k] = in.wide[static_cast<size_t>(wi + (o.y * kWide + o.z) * kWide + o.x)];
                    }
                    const Vector3d position{static_cast<double>(in.origin.x + x - 1), static_cast<double>(in.origin.y + y - 1),
                                            static_cast<double>(in.origin.z + z - 1)};
                    VoxelDefinition* shown = vd->render_hook(*in.world, position, vd, n[0], n[1], n[2], n[3], n[4], n[5], n[6],
                                                             n[7], n[8], n[9], n[10], n[11], n[12], n[13], n[14], n[15], n[16],
                                                             n[17], n[18], n[19], n[20], n[21], n[22], n[23], n[24], n[25]);
                    draw_as(in, s, changed, x, y, z, vd, shown);
                }
            }
        }
    }
    if (batches == 0) return changed;
    for (int r = 0; r < kWide * kWide; ++r) s.not_empty[static_cast<size_t>(r)] = ~wide_types_equal(&in.wide[static_cast<size_t>(r * kWide)], 0) & 0xFFFFFu;
    RenderBatch batch;
    batch.world = in.world;
    batch.origin = {in.origin.x - 1, in.origin.y - 1, in.origin.z - 1};
    batch.types = in.wide.data();
    batch.not_empty = s.not_empty.data();
    batch.answers = s.answers.data();
    for (size_t b = 0; b < batches; ++b) {
        VoxelDefinition* vd = s.batches[b].vd;
        const auto& cells = s.batches[b].cells;
        batch.cells = cells.data();
        // Rows of vd's own type where a voxel to resolve or a neighbour of one lies: bit z of
        // needed[y] (wide rows).
        uint32_t needed[kWide] = {};
        for (int y = 0; y < kPad; ++y)
            for (int z = 0; z < kPad; ++z)
                if (cells[static_cast<size_t>(pad_row(y, z))])
                    for (int dy = 0; dy < 3; ++dy) needed[y + dy] |= 7u << z;
        for (int y = 0; y < kWide; ++y)
            for (int z = 0; z < kWide; ++z)
                s.own_type[static_cast<size_t>(y * kWide + z)] =
                    (needed[y] >> z) & 1 ? wide_types_equal(&in.wide[static_cast<size_t>((y * kWide + z) * kWide)], vd->type_index()) : 0;
        batch.own_type = s.own_type.data();
        vd->render_batch_hook(batch, vd);
        // The answers are mostly a few definitions: the last one's section and type are kept,
        // and whether it is one the rows can take in bulk (drawn, registered).
        const VoxelDefinition* last = vd;
        bool bulk = false, bulk_opaque = false;
        TypeIndex shown_type = 0;
        for (int y = 0; y < kPad; ++y)
            for (int z = 0; z < kPad; ++z) {
                const size_t row = static_cast<size_t>(pad_row(y, z));
                const int first = pad_index(0, y, z);
                const VoxelDefinition* const* answers = s.answers.data() + first;
                TypeIndex* types = s.types.data() + first;   // the copy, once made
                uint32_t cleared = 0, opaque = 0;
                for (uint32_t bits = cells[row]; bits; bits &= bits - 1) {
                    const int x = std::countr_zero(bits);
                    const VoxelDefinition* shown = answers[x];
                    if (shown == vd) continue;
                    if (shown != last) {
                        last = shown;
                        const int section = shown ? section_of(shown->render_type) : -1;
                        shown_type = shown ? shown->type_index() : 0;
                        bulk = changed && section >= 0 && shown_type != 0;
                        bulk_opaque = section == 0;
                    }
                    if (!bulk) {
                        draw_as(in, s, changed, x, y, z, vd, shown);
                        last = vd;   // looked at again, now that the block is copied
                        continue;
                    }
                    cleared |= 1u << x;
                    opaque |= static_cast<uint32_t>(bulk_opaque) << x;
                    types[x] = shown_type;
                }
                const uint32_t translucent = cleared & ~opaque;
                if (cleared) {
                    s.opaque[row] = (s.opaque[row] & ~cleared) | opaque;
                    s.translucent[row] = (s.translucent[row] & ~cleared) | translucent;
                }
            }
    }
    // The emitter looks overrides up by padded index.
    std::sort(s.overrides.begin(), s.overrides.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return changed;
}

}  // namespace world::mesher_detail
