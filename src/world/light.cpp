#include "world/light.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace world {
namespace {

// These values index a chunk's neighbour array and are what the 0..5 loops count through. The
// switches below handle the last direction as their default case.
constexpr int kTop = 0, kBottom = 1, kBack = 2, kForward = 3, kLeft = 4, kRight = 5;

// Moves (chunk, index) one voxel in a direction; false when that lies in no loaded chunk.
inline bool step(Chunk*& c, int& i, int dir) {
    const int x = i & 15, z = (i >> 4) & 15, y = i >> 8;
    auto& nb = WorldInternals::neighbours(*c);
    switch (dir) {
        case kTop:
            if (y < 15) { i += 256; return true; }
            c = nb[kTop]; i -= 15 * 256; return c != nullptr;
        case kBottom:
            if (y > 0) { i -= 256; return true; }
            c = nb[kBottom]; i += 15 * 256; return c != nullptr;
        case kBack:
            if (z > 0) { i -= 16; return true; }
            c = nb[kBack]; i += 15 * 16; return c != nullptr;
        case kForward:
            if (z < 15) { i += 16; return true; }
            c = nb[kForward]; i -= 15 * 16; return c != nullptr;
        case kLeft:
            if (x > 0) { i -= 1; return true; }
            c = nb[kLeft]; i += 15; return c != nullptr;
        default:
            if (x < 15) { i += 1; return true; }
            c = nb[kRight]; i -= 15; return c != nullptr;
    }
}

inline uint8_t& channel_of(Voxel& v, int channel) { return channel == 0 ? v.light : v.torch_light; }

inline Voxel& voxel(Chunk& c, int i) { return WorldInternals::voxels(c)[static_cast<size_t>(i)]; }

// Index steps of the six directions inside a chunk, in direction order.
constexpr int kInnerStep[6] = {256, -256, -16, 16, -1, 1};

// A voxel none of whose six neighbours lies in another chunk.
inline bool inner(int i) {
    const int x = i & 15, z = (i >> 4) & 15, y = i >> 8;
    return x > 0 && x < 15 && z > 0 && z < 15 && y > 0 && y < 15;
}

// Spreads the queued voxels' light (channel 0: sunlight, 1: torch light; a template argument,
// so the loop tests no channel) until nothing rises.
template <int channel>
void propagate(VoxelWorld::Impl& w, std::vector<LightNode>& queue) {
    // A voxel inside the chunk last marked changes no other chunk's mesh, and its chunk is
    // already marked: its version need not be bumped again within one fill.
    const Chunk* marked = nullptr;
    for (size_t head = 0; head < queue.size(); ++head) {
        const LightNode n = queue[head];
        const int value = channel_of(voxel(*n.chunk, n.index), channel);
        if (value <= 1) continue;
        const bool within = inner(n.index);
        for (int dir = 0; dir < 6; ++dir) {
            Chunk* c = n.chunk;
            int i = n.index;
            if (within) i += kInnerStep[dir];
            else if (!step(c, i, dir)) continue;
            Voxel& m = voxel(*c, i);
            if (m.opaque >= 15) continue;
            const int next = channel == 0 && dir == kBottom && value == 15 && m.opaque == 0 ? 15 : value - 1 - m.opaque;
            uint8_t& current = channel_of(m, channel);
            if (next > current) {
                current = static_cast<uint8_t>(next);
                if constexpr (channel == 1) WorldInternals::torch_lit(*c) = true;
                if (c != marked || !inner(i)) {
                    mark_voxel_changed(w, *c, i);
                    marked = c;
                }
                queue.push_back({c, static_cast<uint16_t>(i), 0});
            }
        }
    }
    queue.clear();
}

// Takes away light that may have come from the queued voxels; voxels lit from elsewhere are
// queued to spread again.
void remove(VoxelWorld::Impl& w, std::vector<LightNode>& removal, std::vector<LightNode>& relight, int channel) {
    for (size_t head = 0; head < removal.size(); ++head) {
        const LightNode n = removal[head];
        for (int dir = 0; dir < 6; ++dir) {
            Chunk* c = n.chunk;
            int i = n.index;
            if (!step(c, i, dir)) continue;
            uint8_t& value = channel_of(voxel(*c, i), channel);
            if (value == 0) continue;
            // A dimmer neighbour may owe its light to this node, whose old level is in n.value:
            // after 14, a 13 is cleared but another 14 stays and becomes a seed. Full sunlight
            // directly below full sunlight is the exception, because it travels down without loss.
            if (value < n.value || (channel == 0 && dir == kBottom && n.value == 15 && value == 15)) {
                // value is a reference, so the old level has to go into the node before it is
                // cleared.
                removal.push_back({c, static_cast<uint16_t>(i), value});
                value = 0;
                mark_voxel_changed(w, *c, i);
            } else {
                // A brighter node may still clear this voxel later in the loop; propagate then
                // reads 0 and skips it.
                relight.push_back({c, static_cast<uint16_t>(i), 0});
            }
        }
    }
    removal.clear();
}

// Sunlight `sun` and no torch light in each of a layer's 256 voxels. Four voxels are three
// 8-byte words: each word keeps its bytes but the light ones, which take the pattern's.
void set_layer_light(Voxel* layer, uint8_t sun) {
    static_assert(sizeof(Voxel) * 4 == 3 * sizeof(uint64_t));
    uint64_t keep[3], put[3];
    {
        Voxel ones[4], lit[4];
        std::memset(static_cast<void*>(ones), 0xFF, sizeof ones);
        std::memset(static_cast<void*>(lit), 0, sizeof lit);
        for (int v = 0; v < 4; ++v) {
            ones[v].light = ones[v].torch_light = 0;
            lit[v].light = sun;
        }
        std::memcpy(keep, ones, sizeof keep);
        std::memcpy(put, lit, sizeof put);
    }
    auto* bytes = reinterpret_cast<unsigned char*>(layer);
    for (int group = 0; group < 64; ++group) {
        for (int j = 0; j < 3; ++j) {
            uint64_t word;
            std::memcpy(&word, bytes + (group * 3 + j) * 8, sizeof word);
            word = (word & keep[j]) | put[j];
            std::memcpy(bytes + (group * 3 + j) * 8, &word, sizeof word);
        }
    }
}

// A chunk's face plane and the facing plane of its neighbour in that direction.
struct Plane {
    int ours, theirs, step_a, step_b;
};
constexpr Plane kPlanes[6] = {
    {voxel_index(0, 15, 0), voxel_index(0, 0, 0), 1, 16},     // top: a = x, b = z
    {voxel_index(0, 0, 0), voxel_index(0, 15, 0), 1, 16},     // bottom
    {voxel_index(0, 0, 0), voxel_index(0, 0, 15), 1, 256},    // back: a = x, b = y
    {voxel_index(0, 0, 15), voxel_index(0, 0, 0), 1, 256},    // forward
    {voxel_index(0, 0, 0), voxel_index(15, 0, 0), 256, 16},   // left: a = y, b = z
    {voxel_index(15, 0, 0), voxel_index(0, 0, 0), 256, 16},   // right
};

int height_of(const Column& column) { return static_cast<int>(column.chunks.size()) * 16; }

// Needs 0 <= y < height_of(column).
Chunk& chunk_at_y(Column& column, int y) { return *column.chunks[static_cast<size_t>(y >> 4)]; }

// The light of a lit neighbour's border plane enters this column one step: the neighbour's
// light is settled, so its voxels need not spread again among themselves. Sunlight can raise
// only voxels under this column's sky floors (the others hold 15), and torch light comes only
// from chunks that hold some: the rest of the plane is not read.
void seed_from_neighbour(VoxelWorld::Impl& w, Column& column, Column& neighbour, int dir_to_us) {
    const int height = std::min(height_of(neighbour), height_of(column));
    // Our border voxel k of a layer, and the step from it to the neighbour's facing voxel.
    int first, step, across;
    switch (dir_to_us) {
        case kLeft: first = voxel_index(15, 0, 0); step = 16; across = -15; break;     // from x = 0 of the neighbour
        case kRight: first = voxel_index(0, 0, 0); step = 16; across = 15; break;      // from x = 15
        case kBack: first = voxel_index(0, 0, 15); step = 1; across = -15 * 16; break;   // from z = 0
        default: first = voxel_index(0, 0, 0); step = 1; across = 15 * 16; break;       // from z = 15
    }
    // The highest sky floor along our border: above it every border voxel holds sunlight 15.
    int sun_below = 0;
    for (int k = 0; k < 16; ++k) {
        const int i = first + k * step;
        sun_below = std::max<int>(sun_below, column.sky_floor[static_cast<size_t>(((i >> 4) & 15) * 16 + (i & 15))]);
    }
    for (int cy = 0; cy * 16 < height; ++cy) {
        Chunk& c = *neighbour.chunks[static_cast<size_t>(cy)];
        Chunk& ours = *column.chunks[static_cast<size_t>(cy)];
        const bool torch = WorldInternals::torch_lit(c);
        const int layers = torch ? 16 : std::clamp(sun_below - cy * 16, 0, 16);
        for (int ly = 0; ly < layers; ++ly) {
            for (int k = 0; k < 16; ++k) {
                const int i = first + ly * 256 + k * step;
                // Ours first: under the ground most are opaque, and then the neighbour's voxel,
                // most often in a cache line of its own, is not read.
                Voxel& m = voxel(ours, i);
                if (m.opaque >= 15 || (!torch && m.light + m.opaque >= 14)) continue;
                const Voxel& v = voxel(c, i + across);
                if (v.light <= 1 && v.torch_light <= 1) continue;
                if (v.light - 1 - m.opaque > m.light) {
                    m.light = static_cast<uint8_t>(v.light - 1 - m.opaque);
                    mark_voxel_changed(w, ours, i);
                    w.sun_queue.push_back({&ours, static_cast<uint16_t>(i), 0});
                }
                if (v.torch_light - 1 - m.opaque > m.torch_light) {
                    m.torch_light = static_cast<uint8_t>(v.torch_light - 1 - m.opaque);
                    WorldInternals::torch_lit(ours) = true;
                    mark_voxel_changed(w, ours, i);
                    w.torch_queue.push_back({&ours, static_cast<uint16_t>(i), 0});
                }
            }
        }
    }
}

void seed_emitters(VoxelWorld::Impl& w, Column& column, int only_cy) {
    for (uint16_t e : column.emitters) {
        const int cy = e >> 12, i = e & 0xFFF;
        if (only_cy >= 0 && cy != only_cy) continue;
        Chunk& c = *column.chunks[static_cast<size_t>(cy)];
        Voxel& v = voxel(c, i);
        const VoxelDefinition* d = w.registry->definitions[v.type_index];
        if (!d || d->light_emission == 0) continue;
        v.torch_light = std::max(v.torch_light, d->light_emission);
        WorldInternals::torch_lit(c) = true;
        w.torch_queue.push_back({&c, static_cast<uint16_t>(i), 0});
    }
}

}  // namespace

namespace {

// What the flood fill does for a sky voxel (sunlight 15) it takes from its queue, without
// queueing it: lights its four sides, and below it when `down`. Above it is sky, as is below
// it but at the floor: nothing there can rise.
void spread_sky(VoxelWorld::Impl& w, Chunk& chunk, int index, bool sides, bool down) {
    for (int dir = kBottom; dir <= kRight; ++dir) {
        if (dir == kBottom ? !down : !sides) continue;
        Chunk* c = &chunk;
        int i = index;
        if (!step(c, i, dir)) continue;
        Voxel& m = voxel(*c, i);
        if (m.opaque >= 15) continue;
        const int next = dir == kBottom && m.opaque == 0 ? 15 : 14 - m.opaque;
        if (next > m.light) {
            m.light = static_cast<uint8_t>(next);
            mark_voxel_changed(w, *c, i);
            w.sun_queue.push_back({c, static_cast<uint16_t>(i), 0});
        }
    }
}

}  // namespace

void light_column(VoxelWorld::Impl& w, Column& column) {
    if (!w.drawn) {
        // Nothing reads light in a world nothing draws; the column is lit on the same update.
        column.state = ColumnState::Lit;
        ++w.scan_version;
        return;
    }
    const int height = height_of(column);
    Column* side[4] = {find_column(w, column.cx - 1, column.cz), find_column(w, column.cx + 1, column.cz),
                       find_column(w, column.cx, column.cz - 1), find_column(w, column.cx, column.cz + 1)};
    for (int z = 0; z < 16; ++z) {
        for (int x = 0; x < 16; ++x) {
            const int floor = column.sky_floor[static_cast<size_t>(z * 16 + x)];
            // Sky voxels beside a neighbour that is not open to the sky light it sideways.
            int reach = floor;
            auto neighbour_floor = [&](int nx, int nz) {
                if (nx >= 0 && nx < 16 && nz >= 0 && nz < 16) return static_cast<int>(column.sky_floor[static_cast<size_t>(nz * 16 + nx)]);
                Column* n = nx < 0 ? side[0] : nx > 15 ? side[1] : nz < 0 ? side[2] : side[3];
                if (!n) return 0;
                return static_cast<int>(n->sky_floor[static_cast<size_t>(((nz + 16) & 15) * 16 + ((nx + 16) & 15))]);
            };
            reach = std::max({reach, neighbour_floor(x - 1, z), neighbour_floor(x + 1, z), neighbour_floor(x, z - 1),
                              neighbour_floor(x, z + 1)});
            reach = std::min(reach, height);
            for (int y = floor; y < reach; ++y) spread_sky(w, chunk_at_y(column, y), voxel_index(x, y & 15, z), true, y == floor);
            // The lowest sky voxel lights what lies under it (water, leaves).
            if (floor < height && floor > 0 && floor == reach)
                spread_sky(w, chunk_at_y(column, floor), voxel_index(x, floor & 15, z), false, true);
        }
    }
    static constexpr int kTowardsUs[4] = {kRight, kLeft, kForward, kBack};
    for (int s = 0; s < 4; ++s) {
        if (side[s] && side[s]->state == ColumnState::Lit) seed_from_neighbour(w, column, *side[s], kTowardsUs[s]);
    }
    seed_emitters(w, column, -1);
    propagate<0>(w, w.sun_queue);
    propagate<1>(w, w.torch_queue);
    column.state = ColumnState::Lit;
    ++w.scan_version;
}

void light_before_change(VoxelWorld::Impl& w, Chunk& chunk, int index) {
    if (!w.drawn) return;
    Voxel& v = voxel(chunk, index);
    for (int channel = 0; channel < 2; ++channel) {
        uint8_t& value = channel_of(v, channel);
        if (value == 0) continue;
        w.removal_queue.push_back({&chunk, static_cast<uint16_t>(index), value});
        value = 0;
        remove(w, w.removal_queue, channel == 0 ? w.sun_queue : w.torch_queue, channel);
    }
}

void light_after_change(VoxelWorld::Impl& w, Column& column, Chunk& chunk, int index, int emission) {
    Voxel& v = voxel(chunk, index);
    const int x = index & 15, z = (index >> 4) & 15, y = chunk.coord.y * 16 + (index >> 8);
    int16_t& floor = column.sky_floor[static_cast<size_t>(z * 16 + x)];
    if (v.opaque > 0 && y >= floor) {
        floor = static_cast<int16_t>(y + 1);
    } else if (v.opaque == 0 && y == floor - 1) {
        int f = y;
        while (f > 0 && voxel(chunk_at_y(column, f - 1), voxel_index(x, (f - 1) & 15, z)).opaque == 0) --f;
        floor = static_cast<int16_t>(f);
    }
    if (!w.drawn) return;
    if (emission > 0) {
        v.torch_light = static_cast<uint8_t>(std::max<int>(v.torch_light, emission));
        WorldInternals::torch_lit(chunk) = true;
        w.torch_queue.push_back({&chunk, static_cast<uint16_t>(index), 0});
    }
    for (int dir = 0; dir < 6; ++dir) {
        Chunk* c = &chunk;
        int i = index;
        if (!step(c, i, dir)) continue;
        w.sun_queue.push_back({c, static_cast<uint16_t>(i), 0});
        w.torch_queue.push_back({c, static_cast<uint16_t>(i), 0});
    }
    // Above the world's top the sky is open.
    if (y == height_of(column) - 1 && v.opaque == 0) {
        v.light = 15;
        w.sun_queue.push_back({&chunk, static_cast<uint16_t>(index), 0});
    }
    propagate<0>(w, w.sun_queue);
    propagate<1>(w, w.torch_queue);
}

// Sky voxels take 15 and spread it only where a neighbour may take more: beside a voxel under
// the sky floor, or across a face into another chunk. Light from the neighbours enters across
// the faces one step; those chunks keep their settled light, so their other voxels need no
// visit. The flood fill reaches the same values as seeding every lit voxel, since light only
// rises and each voxel ends at the best of its paths, whatever the order.
void relight_chunk(VoxelWorld::Impl& w, Column& column, Chunk& chunk) {
    if (!w.drawn) return;
    auto& voxels = WorldInternals::voxels(chunk);
    auto& nb = WorldInternals::neighbours(chunk);
    const int y0 = chunk.coord.y * 16;
    // The chunk's first sky layer per column (16: none), as a local y.
    int sky_from[256];
    int lowest_sky = 16, highest_sky = 0;
    for (int k = 0; k < 256; ++k) {
        sky_from[k] = std::clamp(column.sky_floor[static_cast<size_t>(k)] - y0, 0, 16);
        lowest_sky = std::min(lowest_sky, sky_from[k]);
        highest_sky = std::max(highest_sky, sky_from[k]);
    }
    // Sunlight and torch light sit side by side: one 16-bit store a voxel sets both. A layer all
    // under the sky or all under the floors is set a word at a time.
    static_assert(offsetof(Voxel, torch_light) == offsetof(Voxel, light) + 1);
    for (int y = 0; y < 16; ++y) {
        Voxel* layer = &voxels[static_cast<size_t>(y * 256)];
        if (y < lowest_sky || y >= highest_sky) {
            set_layer_light(layer, y >= highest_sky ? 15 : 0);
            continue;
        }
        for (int k = 0; k < 256; ++k) {
            const uint8_t both[2] = {static_cast<uint8_t>(-static_cast<int>(y >= sky_from[k]) & 15), 0};
            std::memcpy(&layer[k].light, both, sizeof both);
        }
    }
    WorldInternals::torch_lit(chunk) = false;
    // Whether sunlight 15 stepping in direction dir into (c, i) raises it.
    auto raises = [](Chunk* c, int i, int dir) {
        if (!c) return false;
        const Voxel& m = WorldInternals::voxels(*c)[static_cast<size_t>(i)];
        if (m.opaque >= 15) return false;
        return (dir == kBottom && m.opaque == 0 ? 15 : 14 - m.opaque) > m.light;
    };
    auto seed = [&](int i) { w.sun_queue.push_back({&chunk, static_cast<uint16_t>(i), 0}); };
    for (int k = 0; k < 256; ++k) {
        const int x = k & 15, z = k >> 4;
        const int from = sky_from[k];
        if (from >= 16) continue;
        // Sky voxels up to `reach` have a voxel under the floor below (the lowest) or beside
        // them in the chunk; those above it only sky, but for what lies outside the chunk.
        int reach = from > 0 ? from + 1 : 0;
        if (x > 0) reach = std::max(reach, sky_from[k - 1]);
        if (x < 15) reach = std::max(reach, sky_from[k + 1]);
        if (z > 0) reach = std::max(reach, sky_from[k - 16]);
        if (z < 15) reach = std::max(reach, sky_from[k + 16]);
        reach = std::min(reach, 16);
        const bool edge = x == 0 || x == 15 || z == 0 || z == 15;
        for (int y = from; y < 16; ++y) {
            const int i = y * 256 + k;
            if (y < reach) {
                spread_sky(w, chunk, i, true, y == from);
                continue;
            }
            if (!edge && y > 0 && y < 15) {
                y = 14;   // nothing until the top layer
                continue;
            }
            const bool out = (y == 0 && raises(nb[kBottom], i + 15 * 256, kBottom)) ||
                             (y == 15 && raises(nb[kTop], i - 15 * 256, kTop)) ||
                             (x == 0 && raises(nb[kLeft], i + 15, kLeft)) ||
                             (x == 15 && raises(nb[kRight], i - 15, kRight)) ||
                             (z == 0 && raises(nb[kBack], i + 15 * 16, kBack)) ||
                             (z == 15 && raises(nb[kForward], i - 15 * 16, kForward));
            if (out) seed(i);
        }
    }
    seed_emitters(w, column, chunk.coord.y);
    mark_chunk_dirty(w, chunk);
    // Each neighbour's border plane lights the facing voxels one step in (towards = the
    // direction of that step).
    for (int dir = 0; dir < 6; ++dir) {
        Chunk* n = nb[static_cast<size_t>(dir)];
        if (!n) continue;
        const int towards = dir ^ 1;
        // The plane's first voxel on our side and on theirs, and the index steps along its two axes.
        const Plane& plane = kPlanes[dir];
        const bool torch = WorldInternals::torch_lit(*n);
        for (int a = 0; a < 16; ++a) {
            for (int b = 0; b < 16; ++b) {
                const int along = a * plane.step_a + b * plane.step_b;
                const int ours = plane.ours + along, theirs = plane.theirs + along;
                // Ours first: where it cannot take the neighbour's light, that is not read.
                Voxel& m = voxel(chunk, ours);
                if (m.opaque >= 15) continue;
                if (!torch && m.light >= (towards == kBottom && m.opaque == 0 ? 15 : 14 - m.opaque)) continue;
                const Voxel& from = voxel(*n, theirs);
                if (from.light > 1) {
                    const int next = towards == kBottom && from.light == 15 && m.opaque == 0 ? 15 : from.light - 1 - m.opaque;
                    if (next > m.light) {
                        m.light = static_cast<uint8_t>(next);
                        mark_voxel_changed(w, chunk, ours);
                        w.sun_queue.push_back({&chunk, static_cast<uint16_t>(ours), 0});
                    }
                }
                if (from.torch_light > 1 && from.torch_light - 1 - m.opaque > m.torch_light) {
                    m.torch_light = static_cast<uint8_t>(from.torch_light - 1 - m.opaque);
                    WorldInternals::torch_lit(chunk) = true;
                    mark_voxel_changed(w, chunk, ours);
                    w.torch_queue.push_back({&chunk, static_cast<uint16_t>(ours), 0});
                }
            }
        }
    }
    propagate<0>(w, w.sun_queue);
    propagate<1>(w, w.torch_queue);
}

}  // namespace world
