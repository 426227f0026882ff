/*
 * Computes every texel on its own from its coordinates and a seed hashed from the recipe's name,
 * so nothing carries over between texels or calls. make_picture chooses a colour, a shade and an
 * alpha by pattern and passes them to put, which scales, clamps and stores them. make_normal_map
 * reads a finished picture back and turns brightness differences into slopes, so it has to run
 * after the picture is drawn.
 */
#include "world/textures.h"

#include <algorithm>
#include <cmath>

#include "world/noise.h"

namespace world {
namespace {

constexpr int kSize = TextureLayer::kSize;

// FNV-1a over the name's bytes, relying on unsigned wrap-around. Recipes that differ only in name
// usually get a different grain.
uint32_t name_seed(const std::string& name) {
    uint32_t h = 2166136261u;
    for (unsigned char c : name) h = (h ^ c) * 16777619u;
    return h;
}

// A value in [-1, 1] per texel.
float texel_noise(uint32_t seed, int x, int y) {
    // The low 16 bits, 0..65535, divided by 32767.5 span 0..2, so 0 gives -1 and 65535 gives 1.
    return static_cast<float>(hash_u32(seed, x, y, 0) & 0xFFFF) / 32767.5f - 1.0f;
}

// Shade scales the colour only; alpha is stored as given. Clamping comes before narrowing: 200 at
// shade 1.5 is 300 and becomes 255, where a bare cast would give 44.
void put(Picture& p, int x, int y, Color32 c, float shade, uint8_t alpha) {
    auto channel = [&](uint8_t v) {
        return static_cast<uint8_t>(std::clamp(static_cast<int>(std::lround(v * shade)), 0, 255));
    };
    size_t i = static_cast<size_t>((y * kSize + x) * 4);
    p[i] = channel(c.r);
    p[i + 1] = channel(c.g);
    p[i + 2] = channel(c.b);
    p[i + 3] = alpha;
}

}  // namespace

// Keep this list in step with the branches of make_picture. There "noise" has no branch of its
// own, and an unknown pattern falls through to the same plain noise.
bool is_known_pattern(const std::string& pattern) {
    static const char* const kPatterns[] = {"noise", "speckle", "grass_side", "stone", "bricks", "planks",
                                            "bark", "rings", "leaves", "water", "checker"};
    return std::any_of(std::begin(kPatterns), std::end(kPatterns), [&](const char* p) { return pattern == p; });
}

void make_picture(const VoxelLibrary::TextureRecipe& r, Picture& p) {
    const uint32_t seed = name_seed(r.name);
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            const float n = texel_noise(seed, x, y);
            float shade = 1.0f + n * r.noise;
            Color32 c = r.color;
            uint8_t alpha = r.color.a;
            if (r.pattern == "speckle") {
                if (n > 0.75f) c = r.color2;
            } else if (r.pattern == "grass_side") {
                // Grass over dirt with a ragged edge.
                int edge = 3 + static_cast<int>(hash_u32(seed, x, 99, 0) % 3);
                // The edge is 3, 4 or 5 rows and depends on x alone, so every column has a single
                // boundary.
                if (y < edge) c = r.color2;
            } else if (r.pattern == "stone") {
                float crack = gradient_noise(seed, x * 0.35f, y * 0.35f);
                if (std::abs(crack) < 0.06f) c = r.color2;
            } else if (r.pattern == "bricks") {
                int row = y / 4;
                int offset = row % 2 ? 4 : 0;
                // Odd courses shift by 4: upright joints fall at x = 7 and 15 in even courses and
                // at x = 3 and 11 in odd ones. Mortar swaps the recipe's noise for a fixed 5 %.
                if (y % 4 == 3 || (x + offset) % 8 == 7) c = r.color2, shade = 1.0f + n * 0.05f;
            } else if (r.pattern == "planks") {
                if (y % 4 == 3) c = r.color2;
                shade *= 1.0f + 0.06f * std::sin(static_cast<float>(x) * 1.3f + static_cast<float>(y / 4));
            } else if (r.pattern == "bark") {
                if (hash_u32(seed, x, 7, 0) % 4 == 0) c = r.color2;
            } else if (r.pattern == "rings") {
                float d = std::sqrt((x - 7.5f) * (x - 7.5f) + (y - 7.5f) * (y - 7.5f));
                if (static_cast<int>(d) % 3 == 0 || x == 0 || y == 0 || x == 15 || y == 15) c = r.color2;
            } else if (r.pattern == "leaves") {
                if (n < -0.6f) alpha = 0;
                else if (n > 0.6f) c = r.color2;
            } else if (r.pattern == "water") {
                shade = 1.0f + r.noise * gradient_noise(seed, x * 0.4f, y * 0.25f);
            } else if (r.pattern == "checker") {
                if (((x / 4) + (y / 4)) % 2) c = r.color2;
            }
            put(p, x, y, c, shade, alpha);
        }
    }
}

void make_missing_picture(Picture& p) {
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            put(p, x, y, ((x / 8) + (y / 8)) % 2 ? Color32{255, 0, 255, 255} : Color32{0, 0, 0, 255}, 1.0f, 255);
}

// Coordinates wrap, -1 to 15 and 16 to 0, so slopes match across the seam of a repeated texture.
// src and out must be different arrays, because neighbours are read after earlier texels are
// written.
void make_normal_map(const Picture& src, Picture& out) {
    auto height = [&](int x, int y) {
        x = (x + kSize) % kSize;
        y = (y + kSize) % kSize;
        size_t i = static_cast<size_t>((y * kSize + x) * 4);
        return (src[i] * 0.299f + src[i + 1] * 0.587f + src[i + 2] * 0.114f) / 255.0f;
    };
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            float dx = (height(x + 1, y) - height(x - 1, y)) * 2.0f;
            float dy = (height(x, y + 1) - height(x, y - 1)) * 2.0f;
            float len = std::sqrt(dx * dx + dy * dy + 1.0f);
            size_t i = static_cast<size_t>((y * kSize + x) * 4);
            out[i] = static_cast<uint8_t>(std::lround((-dx / len * 0.5f + 0.5f) * 255));
            out[i + 1] = static_cast<uint8_t>(std::lround((-dy / len * 0.5f + 0.5f) * 255));
            out[i + 2] = static_cast<uint8_t>(std::lround((1.0f / len * 0.5f + 0.5f) * 255));
            out[i + 3] = 255;
        }
    }
}

// The same texel make_normal_map gives for even brightness: 0.5 * 255 = 127.5 rounds to 128, and
// full z gives 255.
void make_flat_normal_map(Picture& out) {
    for (size_t i = 0; i < out.size(); i += 4) {
        out[i] = 128;
        out[i + 1] = 128;
        out[i + 2] = 255;
        out[i + 3] = 255;
    }
}

}  // namespace world
