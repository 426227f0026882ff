#include "world/snapshot_rows.h"

#include <array>
#include <cstddef>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define BRICKYARD_SNAPSHOT_SSSE3 1
#endif

namespace world {
namespace {

void copy_row_plain(const Voxel* __restrict v, TypeIndex* __restrict types, uint8_t* __restrict light) {
    for (int x = 0; x < 16; ++x) {
        types[x] = v[x].type_index;
        light[x] = static_cast<uint8_t>(v[x].light << 4 | v[x].torch_light);
    }
}

#if BRICKYARD_SNAPSHOT_SSSE3
static_assert(sizeof(Voxel) == 6 && offsetof(Voxel, light) == 3 && offsetof(Voxel, torch_light) == 4);

// Byte shuffles that gather, from 16 bytes `source` of the row, the bytes an output vector
// takes from there: output byte j is row byte pick(j); 0x80 (zero) where it lies elsewhere.
template <typename Pick>
constexpr std::array<uint8_t, 16> gather(int source, Pick pick) {
    std::array<uint8_t, 16> mask{};
    for (int j = 0; j < 16; ++j) {
        const int at = pick(j) - 16 * source;
        mask[static_cast<size_t>(j)] = at >= 0 && at < 16 ? static_cast<uint8_t>(at) : uint8_t{0x80};
    }
    return mask;
}

// Types of 8 voxels from the three vectors holding them (48 bytes): byte j is type byte j % 2
// of voxel j / 2. The second 8 voxels lie 48 bytes on, in the same places.
constexpr std::array<std::array<uint8_t, 16>, 3> kTypes = {
    gather(0, [](int j) { return 6 * (j / 2) + j % 2; }),
    gather(1, [](int j) { return 6 * (j / 2) + j % 2; }),
    gather(2, [](int j) { return 6 * (j / 2) + j % 2; }),
};
// Sunlight (byte 3) and torch light (byte 4) of all 16 voxels, from each of the six vectors.
template <int offset>
constexpr std::array<std::array<uint8_t, 16>, 6> light_masks() {
    std::array<std::array<uint8_t, 16>, 6> m{};
    for (int s = 0; s < 6; ++s) m[static_cast<size_t>(s)] = gather(s, [](int j) { return 6 * j + offset; });
    return m;
}
constexpr auto kSun = light_masks<3>();
constexpr auto kTorch = light_masks<4>();

__attribute__((target("ssse3"))) inline __m128i load(const std::array<uint8_t, 16>& mask) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(mask.data()));
}

__attribute__((target("ssse3"))) void copy_row_ssse3(const Voxel* v, TypeIndex* types, uint8_t* light) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(v);
    __m128i in[6];
    for (int s = 0; s < 6; ++s) in[s] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * s));
    const __m128i t0 = load(kTypes[0]), t1 = load(kTypes[1]), t2 = load(kTypes[2]);
    const __m128i low = _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(in[0], t0), _mm_shuffle_epi8(in[1], t1)), _mm_shuffle_epi8(in[2], t2));
    const __m128i high = _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(in[3], t0), _mm_shuffle_epi8(in[4], t1)), _mm_shuffle_epi8(in[5], t2));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(types), low);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(types + 8), high);
    __m128i sun = _mm_setzero_si128(), torch = _mm_setzero_si128();
    for (int s = 0; s < 6; ++s) {
        sun = _mm_or_si128(sun, _mm_shuffle_epi8(in[s], load(kSun[static_cast<size_t>(s)])));
        torch = _mm_or_si128(torch, _mm_shuffle_epi8(in[s], load(kTorch[static_cast<size_t>(s)])));
    }
    // The low four bits of sunlight, moved up a nibble inside their bytes.
    sun = _mm_slli_epi16(_mm_and_si128(sun, _mm_set1_epi8(0x0F)), 4);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(light), _mm_or_si128(sun, torch));
}

#endif

}  // namespace

SnapshotRowCopy snapshot_row_copy() {
#if BRICKYARD_SNAPSHOT_SSSE3
    static const SnapshotRowCopy chosen = __builtin_cpu_supports("ssse3") ? copy_row_ssse3 : copy_row_plain;
    return chosen;
#else
    return copy_row_plain;
#endif
}

}  // namespace world
